/*
 * Makes plain advapi32 calls in a fixed sequence, to serve as the cost that a library path is
 * compared with. One function reads a single text value, the other walks the sub-keys and queries
 * a list of values in each. Both treat a failed close as a failed run.
 */
#include "bench/support/raw_registry.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace orvanta::bench {
namespace {

// As large as the values that the library reads with one query: every bench value fits.
constexpr DWORD kValueBytes = 512;

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

bool RawReadText(HKEY root, const std::wstring& path, const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // This first open and close is the existence check; it is part of the measured cost, so it must
  // not be merged with the open below.
  if (RegCloseKey(key) != ERROR_SUCCESS) return false;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  DWORD size = 0;
  BYTE data[kValueBytes];
  // The null buffer asks only for the size in bytes, which the second query then takes as its
  // capacity.
  bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            IsText(type) && size <= sizeof data &&
            RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size) == ERROR_SUCCESS &&
            IsText(type);
  benchmark::DoNotOptimize(data);
  // The close comes first in the condition so that it also runs when a query failed.
  return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

int RawScanSubKeys(HKEY root, const std::wstring& path, const std::vector<std::wstring>& values) {
  HKEY parent = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &parent) != ERROR_SUCCESS) return -1;
  int complete = 0;
  bool ok = true;
  wchar_t name[256];
  for (DWORD index = 0; ok; ++index) {
    // RegEnumKeyExW overwrites the length with that of the name found, so it is set back to the
    // full buffer each time.
    DWORD length = static_cast<DWORD>(std::size(name));
    LSTATUS listed =
        RegEnumKeyExW(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (listed == ERROR_NO_MORE_ITEMS) break;
    HKEY key = nullptr;
    if (listed != ERROR_SUCCESS ||
        RegOpenKeyExW(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS) {
      ok = false;
      break;
    }
    bool all = true;
    for (const std::wstring& value : values) {
      BYTE data[kValueBytes];
      DWORD type = REG_NONE;
      DWORD size = sizeof data;
      // The query stands before `all` so that one missing value does not skip the remaining
      // queries. A missing or oversized value only leaves this sub-key out of the count; it does
      // not end the scan.
      all = RegQueryValueExW(key, value.c_str(), nullptr, &type, data, &size) == ERROR_SUCCESS &&
            all;
      benchmark::DoNotOptimize(data);
    }
    ok = RegCloseKey(key) == ERROR_SUCCESS;
    if (all) ++complete;
  }
  // The parent is closed on the failure path too, since the loop leaves by break.
  ok = RegCloseKey(parent) == ERROR_SUCCESS && ok;
  return ok ? complete : -1;
}

}  // namespace orvanta::bench
