// The process-wide state that exists from the library's load to its unload.
#include "registry/process_strings.h"

#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"

CRITICAL_SECTION gCritSection;

namespace orvanta::registry {

std::wstring& TopRegistryKey() {
  static std::wstring top_key(kInitialTopRegistryKey);
  return top_key;
}

std::wstring RootBasedPath(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return kDefaultProductKey;
  return TopRegistryKey() + path;
}

void OnLibraryLoad() {
  TopRegistryKey();
  InitializeCriticalSection(&gCritSection);
}

void OnLibraryUnload() { DeleteCriticalSection(&gCritSection); }

}  // namespace orvanta::registry

const wchar_t* GetTopRegistryKey() { return orvanta::registry::TopRegistryKey().c_str(); }

void SetTopRegistryKey(const wchar_t* key) {
  // Without the memory for the new text the top registry key stays as it was.
  orvanta::AtBoundary([key] { orvanta::registry::TopRegistryKey() = key != nullptr ? key : L""; });
}
