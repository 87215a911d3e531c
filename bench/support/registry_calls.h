// Windows: the advapi32 registry calls that a path makes, counted, to tell where a figure's time
// goes beside the figure itself. Counting slows each call, so it is never on while a benchmark runs.
#ifndef ORVANTA_BENCH_SUPPORT_REGISTRY_CALLS_H_
#define ORVANTA_BENCH_SUPPORT_REGISTRY_CALLS_H_

#include <functional>
#include <string>

namespace orvanta::bench {

// Runs `body` once with this program's import table entries for the registry functions pointed at
// counting ones (the library's code is linked into the program, so its calls go through the same
// table), and describes its calls: "N calls: RegOpenKeyExW 2, RegCloseKey 2, ...". Says so
// instead when the body failed.
std::string CountRegistryCalls(const std::function<bool()>& body);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_REGISTRY_CALLS_H_
