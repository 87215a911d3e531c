// Windows: the library's typical paths against the raw advapi32 calls that they make, on the same
// keys and values; each figure a ratio of two times measured in one run. Both roots are
// redirected to scratch keys of the run's own (bench/support/scratch_roots.h), which hold the
// hives of bench/support/bench_hive.h.
//
//   peak   GetOrvantaMSPeakDetectionType with a stored value, against the six calls of a key
//          object's getter: RegOpenKeyExW and RegCloseKey (the key's existence), then
//          RegOpenKeyExW, RegQueryValueExW for the size and again for the data, RegCloseKey
//   scan   GetAvailableDevicesInfo of 20 devices of 17 values, against the Devices key opened, its
//          sub-keys listed by index, each opened, each of its 17 values queried once, each closed
//
// Each side's advapi32 calls are also counted, once, outside the timing.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_hive.h"
#include "bench/support/library_calls.h"
#include "bench/support/ratios.h"
#include "bench/support/raw_registry.h"
#include "bench/support/registry_calls.h"
#include "bench/support/scratch_roots.h"
#include "devices/device_values.h"
#include "orvanta/settings.h"

namespace {

namespace bench = orvanta::bench;

constexpr int kDevices = 20;
constexpr double kTarget = 1.2;

struct Figure {
  const char* name;
  std::function<bool()> library;
  std::function<bool()> raw;
  const char* what;
};

std::vector<std::wstring> DeviceValueNames() {
  std::vector<std::wstring> names;
  for (const orvanta::devices::DeviceValue& value : orvanta::devices::kDeviceValues) {
    names.emplace_back(value.name);
  }
  return names;
}

void RegisterTimed(const std::string& name, const std::function<bool()>& call) {
  bench::Repeated(name, [call](benchmark::State& state) {
    for (auto _ : state) {
      if (!call()) {
        state.SkipWithError("the call failed");
        break;
      }
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeBenchmarks(argc, argv)) return 2;
  bench::ScratchRoots roots;
  if (!roots.ok() || !bench::WriteHive(HKEY_CURRENT_USER, {.devices = kDevices}) ||
      !bench::WriteHive(HKEY_LOCAL_MACHINE, {.devices = kDevices}) ||
      GetOrvantaVersionString() != bench::kSystemVersion) {
    std::fprintf(stderr, "registry_bench: cannot lay out the scratch hives\n");
    return 1;
  }
  const std::wstring global = bench::FullPath(L"Global");
  const std::wstring devices = bench::FullPath(L"Devices");
  const std::vector<std::wstring> values = DeviceValueNames();
  const Figure figures[] = {
      {"peak", bench::ReadTypicalSetting,
       [&] { return bench::RawReadText(HKEY_CURRENT_USER, global, bench::kTypicalSetting); },
       "GetOrvantaMSPeakDetectionType / its six raw advapi32 calls"},
      {"scan", [] { return bench::ScanAvailableDevices(kDevices); },
       [&] { return bench::RawScanSubKeys(HKEY_LOCAL_MACHINE, devices, values) == kDevices; },
       "GetAvailableDevicesInfo of 20 devices / raw open, listing, 20 x (open, 17 queries, close)"},
  };
  for (const Figure& figure : figures) {
    std::printf("%s: library %s\n", figure.name, bench::CountRegistryCalls(figure.library).c_str());
    std::printf("%s: raw     %s\n", figure.name, bench::CountRegistryCalls(figure.raw).c_str());
    RegisterTimed(figure.name, figure.library);
    RegisterTimed(std::string("raw-") + figure.name, figure.raw);
  }
  std::fflush(stdout);
  bench::Times times;
  bench::RunRegistered(times);
  benchmark::Shutdown();

  std::printf("\n");
  for (const Figure& figure : figures) {
    bench::PrintRatio(figure.name, bench::Median(times, figure.name),
                      bench::Median(times, std::string("raw-") + figure.name), kTarget,
                      figure.what);
  }
  return 0;
}
