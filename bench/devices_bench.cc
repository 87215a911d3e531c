// The device lists against themselves and against raw LMDB: two figures, each a ratio of two
// times measured in one run.
//
//   scale    GetAvailableDevicesInfo, time per device: 2,000 installed devices against 20
//   record   one device read as the scan reads it (a key object for its key and its 17 values;
//            the 20 devices in turn), against 17 mdb_get calls of records of the same sizes in a
//            read transaction that is already open, on a separate LMDB environment
//
// Each size has a store of its own, a folder in the temporary one, written once through
// AddOrReplaceDeviceInfo (each value its own durable commit), as an installation of that size
// would have it. A process opens one store only, so every measurement runs in a child process
// on its store, and the sizes take turns round after round, so that a slow spell of this shared
// machine falls on all of them; the figures are medians over the rounds.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "devices/device_scan.h"
#include "devices/device_values.h"
#include "devices/version_filter.h"
#include "orvanta/devices.h"
#include "orvanta/regkey.h"

namespace {

constexpr const wchar_t* kSystemVersion = L"2.0a";
constexpr int kSizes[] = {20, 200, 2000};
constexpr int kRounds = 7;
constexpr int kProbe = 7;  // the device whose values the raw baseline holds

CString DeviceName(int i) {
  CString name;
  name.Format(L"Device %05d", i);
  return name;
}

// A text for `value` of a device, of about the length that installers write.
std::wstring ValueText(const wchar_t* value, int device) {
  return std::wstring(value) + L" of device " + std::to_wstring(device) + L", driver 4.2";
}

device_info Record(int i) {
  device_info record;
  for (const orvanta::devices::DeviceValue& value : orvanta::devices::kDeviceValues) {
    if (value.text != nullptr) record.*value.text = ValueText(value.name, i).c_str();
  }
  record.orva_version = kSystemVersion;
  record.device_type = static_cast<eDeviceTypes>(i % 6);
  record.name = DeviceName(i);
  return record;
}

// --- in a child, on the store of one size ---

int g_installed = 0;

bool WriteDevices(int count) {
  auto started = std::chrono::steady_clock::now();
  CKRegKey global(HKEY_LOCAL_MACHINE, L"Global", 1, 0);
  if (!global.WriteStr(L"Version", kSystemVersion)) return false;
  for (int i = 0; i < count; ++i) {
    device_info record = Record(i);
    if (!AddOrReplaceDeviceInfo(record)) return false;
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("fixture: %d devices written in %.1f s (%.2f ms a device)\n", count, took.count(),
              1e3 * took.count() / count);
  std::fflush(stdout);
  return true;
}

void BM_Scan(benchmark::State& state) {
  for (auto _ : state) {
    CArray<device_info, device_info&> devices;
    if (GetAvailableDevicesInfo(devices, 0) != g_installed) {
      state.SkipWithError("the scan did not list every device");
      break;
    }
    benchmark::DoNotOptimize(devices.GetData());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * g_installed);
}

// The devices in turn, as the scan meets them: each read finds its key and values afresh rather
// than in the store's cache of the last lookups.
void BM_ScanRecord(benchmark::State& state) {
  std::vector<CString> names;
  std::vector<eDeviceTypes> types;
  for (int i = 0; i < g_installed; ++i) {
    names.push_back(DeviceName(i));
    types.push_back(Record(i).device_type);
  }
  const CString version = orvanta::devices::DataSystemVersion();
  CKRegKey devices_key(HKEY_LOCAL_MACHINE, L"Devices", 0, 0);
  std::size_t i = 0;
  for (auto _ : state) {
    device_info record;
    if (!orvanta::devices::ReadScannedRecord(devices_key, names[i], version,
                                             orvanta::devices::Keep::kMatching, record) ||
        record.device_type != types[i]) {
      state.SkipWithError("the record was not read");
      break;
    }
    benchmark::DoNotOptimize(record.ui.GetString());
    if (++i == names.size()) i = 0;
  }
}

orvanta::bench::RawLmdb* g_raw = nullptr;
std::vector<std::string> g_raw_keys;

void BM_RawGets(benchmark::State& state) { g_raw->TimeGets(state, g_raw_keys); }

// The 17 values of the probed device as records of the store's layout, in a key of their own.
bool FillRaw(orvanta::bench::RawLmdb& raw) {
  device_info record = Record(kProbe);
  for (const orvanta::devices::DeviceValue& value : orvanta::devices::kDeviceValues) {
    std::wstring text = value.text != nullptr ? std::wstring((record.*value.text).GetString())
                                              : std::to_wstring(record.device_type);
    std::u16string name16(value.name, value.name + std::wcslen(value.name));
    std::u16string text16(text.begin(), text.end());
    std::string key = raw.PutText(5, name16, text16);
    if (key.empty()) return false;
    g_raw_keys.push_back(key);
  }
  return true;
}

// Sends each repetition's time per iteration to the parent, one "name<TAB>seconds" line each.
class PipeReporter : public benchmark::BenchmarkReporter {
 public:
  explicit PipeReporter(FILE* out) : out_(out) {}
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      if (run.error_occurred) {
        std::fprintf(stderr, "devices_bench: %s: %s\n", run.run_name.function_name.c_str(),
                     run.error_message.c_str());
        continue;
      }
      std::fprintf(out_, "%s\t%.9g\n", run.run_name.function_name.c_str(),
                   run.real_accumulated_time / static_cast<double>(run.iterations));
    }
  }

 private:
  FILE* out_;
};

void Register(const char* name, void (*function)(benchmark::State&), double min_time,
              int repetitions) {
  benchmark::RegisterBenchmark(name, function)->MinTime(min_time)->Repetitions(repetitions);
}

// --- in the parent ---

using Times = std::map<std::string, std::vector<double>>;

// Runs `body` in a child over the store in `folder` and adds what it reports to `times`.
bool InChild(const std::filesystem::path& folder, int installed, Times& times,
             const std::function<bool(FILE*)>& body) {
  int report[2];
  if (pipe(report) != 0) return false;
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(report[0]);
    setenv("ORVANTA_REGISTRY", folder.c_str(), 1);
    g_installed = installed;
    FILE* out = fdopen(report[1], "w");
    bool ok = out != nullptr && body(out);
    if (out != nullptr) std::fclose(out);
    std::fflush(stdout);
    _exit(ok ? 0 : 1);
  }
  close(report[1]);
  FILE* in = fdopen(report[0], "r");
  char name[128];
  double seconds = 0;
  while (in != nullptr && std::fscanf(in, "%127s %lf", name, &seconds) == 2) {
    times[name].push_back(seconds);
  }
  if (in != nullptr) std::fclose(in);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunBenchmarksTo(FILE* out) {
  PipeReporter reporter(out);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  orvanta::bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "devices_bench: cannot make a temporary store\n");
    return 1;
  }
  // Defaults first, so that flags on the command line win.
  std::vector<char*> args;
  args.push_back(argv[0]);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  auto folder = [&](int size) { return store.root() / ("devices-" + std::to_string(size)); };
  Times times;
  for (int size : kSizes) {
    if (!InChild(folder(size), 0, times, [size](FILE*) { return WriteDevices(size); })) {
      std::fprintf(stderr, "devices_bench: cannot write %d devices\n", size);
      return 1;
    }
  }
  std::printf("running %d rounds of the three sizes, then the record figure\n", kRounds);
  for (int round = 0; round < kRounds; ++round) {
    for (int size : kSizes) {
      bool ok = InChild(folder(size), size, times, [size](FILE* out) {
        std::string name = "BM_Scan/" + std::to_string(size);
        Register(name.c_str(), BM_Scan, 0.3, 1);
        return RunBenchmarksTo(out);
      });
      if (!ok) {
        std::fprintf(stderr, "devices_bench: the scan of %d devices failed\n", size);
        return 1;
      }
    }
  }
  const std::filesystem::path raw_folder = store.root() / "raw";
  bool ok = InChild(folder(kSizes[0]), kSizes[0], times, [&raw_folder](FILE* out) {
    orvanta::bench::RawLmdb raw(raw_folder);
    if (!raw.ok() || !FillRaw(raw)) return false;
    g_raw = &raw;
    Register("BM_ScanRecord", BM_ScanRecord, 0.2, kRounds);
    Register("BM_RawGets", BM_RawGets, 0.2, kRounds);
    return RunBenchmarksTo(out);
  });
  if (!ok) {
    std::fprintf(stderr, "devices_bench: the record figure failed\n");
    return 1;
  }
  benchmark::Shutdown();

  auto median = [&](const std::string& name) { return orvanta::bench::Median(times[name]); };
  std::printf("\n");
  double per_device[3];
  for (int i = 0; i < 3; ++i) {
    per_device[i] = median("BM_Scan/" + std::to_string(kSizes[i])) / kSizes[i];
    std::printf("GetAvailableDevicesInfo, %5d devices: %7.3f ms a scan, %.3g us a device\n",
                kSizes[i], per_device[i] * kSizes[i] * 1e3, per_device[i] * 1e6);
  }
  orvanta::bench::PrintRatio("scale", per_device[2], per_device[0], 1.3,
                             "GetAvailableDevicesInfo per device, 2,000 devices / 20");
  // Other work on the machine slows the large scan, whose records and hive pages far outgrow the
  // caches, more than the small one; the fastest rounds show the scan's own shape.
  auto fastest = [&](int size) {
    const std::vector<double>& all = times["BM_Scan/" + std::to_string(size)];
    return all.empty() ? 0.0 : *std::min_element(all.begin(), all.end()) / size;
  };
  if (fastest(kSizes[0]) > 0) {
    std::printf("  (info: fastest rounds %.3g us / %.3g us a device, ratio %.2f)\n",
                fastest(kSizes[2]) * 1e6, fastest(kSizes[0]) * 1e6,
                fastest(kSizes[2]) / fastest(kSizes[0]));
  }
  orvanta::bench::PrintRatio("record", median("BM_ScanRecord"), median("BM_RawGets"), 40.0,
                             "one device read by the scan / 17 mdb_get");
  return 0;
}
