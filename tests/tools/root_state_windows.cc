/*
 * Walks the key tree depth first from the root and returns the newest last-write time it can read,
 * or 0 if the root itself cannot be queried.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "tests/tools/root_state.h"

namespace orvanta::testing {
namespace {

std::uint64_t LatestWrite(HKEY key) {
  FILETIME written{};
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &written) != ERROR_SUCCESS) {
    return 0;
  }
  std::uint64_t latest = (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
  for (DWORD index = 0;; ++index) {
    // A key name has at most 255 characters plus the terminator. The length is set afresh each
    // turn because the call overwrites it.
    wchar_t name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return latest;
    }
    HKEY below = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &below) == ERROR_SUCCESS) {
      latest = std::max(latest, LatestWrite(below));
      RegCloseKey(below);
    }
  }
}

}  // namespace

std::uint64_t RootState(HKEY root) { return LatestWrite(root); }

}  // namespace orvanta::testing
