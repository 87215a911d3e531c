// The device lists against themselves and against raw LMDB: two figures, each a ratio of two
// times measured in one run.
//
//   scale    GetAvailableDevicesInfo, time per device: 2,000 installed devices against 20
//   record   one device read as the scan reads it (a key object for its key and its 17 values;
//            the 20 devices in turn), against 17 mdb_get calls of records of the same sizes in a
//            read transaction that is already open, on a separate LMDB environment
//
// The device database grows in phases, 20, then 200, then 2,000 devices, and each phase runs its
// benchmarks on the database of its size, as an installation of that size would have it. Every
// device is written by AddOrReplaceDeviceInfo, each value its own durable commit.
#include <chrono>
#include <cstdio>
#include <cwchar>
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
constexpr int kRepetitions = 5;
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

int g_installed = 0;

bool GrowTo(int count) {
  auto started = std::chrono::steady_clock::now();
  int from = g_installed;
  for (; g_installed < count; ++g_installed) {
    device_info record = Record(g_installed);
    if (!AddOrReplaceDeviceInfo(record)) return false;
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("fixture: devices %d to %d written in %.1f s (%.2f ms a device)\n", from, count - 1,
              took.count(), 1e3 * took.count() / (count - from));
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

void Register(int size) {
  std::string scan = "BM_Scan/" + std::to_string(size);
  benchmark::RegisterBenchmark(scan.c_str(), BM_Scan)
      ->MinTime(0.3)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
  if (size != kSizes[0]) return;
  benchmark::RegisterBenchmark("BM_ScanRecord", BM_ScanRecord)
      ->MinTime(0.2)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_RawGets", BM_RawGets)
      ->MinTime(0.2)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  orvanta::bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "devices_bench: cannot make a temporary store\n");
    return 1;
  }
  CKRegKey global(HKEY_LOCAL_MACHINE, L"Global", 1, 0);
  if (!global.WriteStr(L"Version", kSystemVersion)) return 1;
  static orvanta::bench::RawLmdb raw(store.root() / "raw");
  g_raw = &raw;
  if (!raw.ok() || !FillRaw(raw)) {
    std::fprintf(stderr, "devices_bench: cannot fill the raw baseline\n");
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

  orvanta::bench::CollectingReporter reporter;
  for (int size : kSizes) {
    if (!GrowTo(size)) {
      std::fprintf(stderr, "devices_bench: cannot write device %d\n", g_installed);
      return 1;
    }
    benchmark::ClearRegisteredBenchmarks();
    Register(size);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();

  std::printf("\n");
  double small = reporter.Median("BM_Scan/20") / kSizes[0];
  double medium = reporter.Median("BM_Scan/200") / kSizes[1];
  double large = reporter.Median("BM_Scan/2000") / kSizes[2];
  std::printf(
      "  (info: GetAvailableDevicesInfo per device: %.3g us at 20, %.3g us at 200, "
      "%.3g us at 2,000)\n",
      small * 1e6, medium * 1e6, large * 1e6);
  orvanta::bench::PrintRatio("scale", large, small, 1.3,
                             "GetAvailableDevicesInfo per device, 2,000 devices / 20");
  orvanta::bench::PrintRatio("record", reporter.Median("BM_ScanRecord"),
                             reporter.Median("BM_RawGets"), 40.0,
                             "one device read by the scan / 17 mdb_get");
  return 0;
}
