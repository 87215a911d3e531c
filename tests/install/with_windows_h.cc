// A consumer that includes <windows.h> (on Windows) before or after every public header, as
// WINDOWS_H_FIRST says, and uses names of both. It is linked to the library as consumers are (the
// import library of the DLL on Windows) and run: its exit code is 0 when the library was ready.
#if defined(WINDOWS_H_FIRST) && defined(_WIN32)
#include <windows.h>
// The Windows SDK's <windows.h> also defines min and max, unless NOMINMAX; mingw-w64's does not in
// C++. Stand in for it, so that the library's headers are checked against them too (after the
// standard headers they include, which libstdc++ does not write for such macros).
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>
#if !defined(min) && !defined(max)
#define min(a, b) (((a) < (b)) ? (a) : (b))
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#endif

#include "orvanta/afx.h"
#include "orvanta/arbitration.h"
#include "orvanta/devices.h"
#include "orvanta/export.h"
#include "orvanta/platform.h"
#include "orvanta/regkey.h"
#include "orvanta/settings.h"
#include "orvanta/valkeys.h"

#if !defined(WINDOWS_H_FIRST) && defined(_WIN32)
#include <windows.h>
#endif

int main() {
  // The library's process attach has made the exported lock, recursive.
#if defined(_WIN32)
  if (!TryEnterCriticalSection(&gCritSection)) return 1;
  LeaveCriticalSection(&gCritSection);
#endif
  EnterCriticalSection(&gCritSection);
  EnterCriticalSection(&gCritSection);
  LeaveCriticalSection(&gCritSection);
  LeaveCriticalSection(&gCritSection);

  // The platform's names and the library's meet without a clash.
  REGSAM access = KEY_READ | KEY_WRITE;
  HKEY root = HKEY_CURRENT_USER;
  IntValidation limits;
  if (access == 0 || root == nullptr || limits.Minimum >= limits.Maximum) return 2;
  CString top = GetTopRegistryKey();
  if (top != L"Software\\Kelvane\\Orvanta\\") return 3;

  // The arrays' exception, thrown inside the library, is caught here as what it is.
  CStringArray list;
  try {
    list.GetAt(5);
    return 4;
  } catch (CException* e) {
    bool invalid_argument = dynamic_cast<CInvalidArgException*>(e) != nullptr;
    e->Delete();
    if (!invalid_argument) return 5;
  }

#if defined(_WIN32)
  // The arbitration's two functions under their plain names.
  HMODULE library = GetModuleHandleW(L"orvanta-settings.dll");
  if (library == nullptr || GetProcAddress(library, "EnterInstrumentUser") == nullptr ||
      GetProcAddress(library, "EnterInstrumentEditor") == nullptr) {
    return 6;
  }
#endif
  return 0;
}
