// The library's entry on Windows: the process attach and detach of orvanta-settings.dll.
#include <windows.h>

#include "registry/process_strings.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      orvanta::registry::OnLibraryLoad();
      break;
    case DLL_PROCESS_DETACH:
      orvanta::registry::OnLibraryUnload();
      break;
    default:
      break;
  }
  return TRUE;
}
