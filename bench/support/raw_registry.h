// The raw baselines of the Windows figures: the advapi32 calls that a library path makes, made
// straight, on the same keys and values. (Linux's raw baselines are LMDB's: RawLmdb in
// bench/support/bench_support.h.)
#ifndef ORVANTA_BENCH_SUPPORT_RAW_REGISTRY_H_
#define ORVANTA_BENCH_SUPPORT_RAW_REGISTRY_H_

#include <windows.h>

#include <string>
#include <vector>

namespace orvanta::bench {

// What a key object's getter of a text value asks of the registry: whether the key at `path`
// below `root` exists (RegOpenKeyExW, RegCloseKey), then the value `name` read in its frame
// (RegOpenKeyExW, RegQueryValueExW for the size, RegQueryValueExW for the data, RegCloseKey).
// False unless the value is a text.
bool RawReadText(HKEY root, const std::wstring& path, const std::wstring& name);

// What a scan of the sub-keys of the key at `path` below `root` asks: the key opened, its sub-keys
// listed by index, and each opened, each of its `values` queried once and closed. The number of
// sub-keys of which every value was read, or -1 when a call failed.
int RawScanSubKeys(HKEY root, const std::wstring& path, const std::vector<std::wstring>& values);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_RAW_REGISTRY_H_
