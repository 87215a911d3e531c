// The library's process-wide strings: the top registry key and the two fixed product key paths.
#ifndef ORVANTA_REGISTRY_PROCESS_STRINGS_H_
#define ORVANTA_REGISTRY_PROCESS_STRINGS_H_

#include <string>

namespace orvanta::registry {

// The name of a root-based key whose path is empty or absent.
inline constexpr wchar_t kDefaultProductKey[] = L"Software\\Kelvane\\Orvanta";

// The base of the profile-style helpers' keys; the top registry key does not move it.
inline constexpr wchar_t kProfileBaseKey[] = L"Software\\Kelvane\\Orvanta\\";

inline constexpr wchar_t kInitialTopRegistryKey[] = L"Software\\Kelvane\\Orvanta\\";

// The current top registry key.
std::wstring& TopRegistryKey();

// The path below its root of the root-based key of `path`: the top registry key followed by
// `path`, or the default product key when `path` is null or empty.
std::wstring RootBasedPath(const wchar_t* path);

// What the library's entry point does when a process loads it (before any caller can reach it)
// and when it is unloaded: entry/ calls these.
void OnLibraryLoad();
void OnLibraryUnload();

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_PROCESS_STRINGS_H_
