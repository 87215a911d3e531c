// The device lists against raw LMDB in a copy of the same hive and against themselves; each
// figure a ratio of two times measured in one run.
//
//   scan     GetAvailableDevicesInfo of 20 devices of 17 values, the hive unchanged, against a
//            raw cursor walk of the Devices key's 20 sub-keys and mdb_get of their 340 values in
//            one read transaction; "scan-commit", the same right after another process committed
//            a change to the hive, against the raw walk and gets renewed right after a raw commit
//   scale    GetAvailableDevicesInfo per device: 2,000 installed devices against 20
//   record   one device read as the scan reads it (a key object for its key and its 17 values;
//            the 20 devices in turn), against 17 mdb_get of that device's records
//
// The devices live in the machine hive (bench/support/bench_hive.h, about 23,000 records with 20
// devices), one hive per size, each written by a child process. Every measurement runs in a child
// on its hive; the sizes take turns round after round, so that a slow spell of this shared machine
// falls on all of them, and the figures are medians.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_hive.h"
#include "bench/support/bench_support.h"
#include "bench/support/library_calls.h"
#include "bench/support/other_writer.h"
#include "bench/support/read_paths.h"
#include "devices/device_scan.h"
#include "devices/device_values.h"
#include "devices/version_filter.h"
#include "orvanta/devices.h"
#include "orvanta/regkey.h"
#include "platform/store/records/records.h"

namespace {

namespace bench = orvanta::bench;
namespace store = orvanta::store;
using orvanta::devices::kDeviceValues;

constexpr int kSizes[] = {20, 200, 2000};
constexpr int kFigureSize = kSizes[0];
constexpr int kRounds = 7;

// What the scan reads, straight from LMDB: the device keys with a cursor, then each one's values.
class RawScan {
 public:
  explicit RawScan(bench::RawLmdb& raw) : raw_(raw) {
    devices_id_ = raw.KeyId(bench::FullPath(L"Devices"));
    for (const orvanta::devices::DeviceValue& value : kDeviceValues) {
      names_.emplace_back(value.name, value.name + std::wcslen(value.name));
    }
  }
  bool ok() const { return devices_id_ != 0; }

  bool operator()(MDB_txn* txn) {
    ids_.clear();
    if (raw_.WalkSubKeys(txn, devices_id_, &ids_) != kFigureSize) return false;
    for (std::uint64_t id : ids_) {
      for (const std::u16string& name : names_) {
        store::IndexKey key(store::Table::kValues, id, name);
        MDB_val k{key.size(), const_cast<char*>(key.data())};
        MDB_val v;
        if (mdb_get(txn, raw_.db(), &k, &v) != 0) return false;
        benchmark::DoNotOptimize(v);
      }
    }
    return true;
  }

 private:
  bench::RawLmdb& raw_;
  std::uint64_t devices_id_ = 0;
  std::vector<std::u16string> names_;
  std::vector<std::uint64_t> ids_;
};

// The devices in turn, as the scan meets them: each read finds its key and values afresh rather
// than in the store's cache of the last lookups.
void BM_ScanRecord(benchmark::State& state) {
  std::vector<CString> names;
  for (int i = 0; i < kFigureSize; ++i) names.push_back(bench::DeviceName(i).c_str());
  const CString version = orvanta::devices::DataSystemVersion();
  CKRegKey devices_key(HKEY_LOCAL_MACHINE, L"Devices", 0, 0);
  orvanta::registry::KeyValues values;
  std::size_t i = 0;
  for (auto _ : state) {
    device_info record;
    if (!orvanta::devices::ReadScannedRecord(devices_key, names[i], version,
                                             orvanta::devices::Keep::kMatching, values, record) ||
        record.name != names[i]) {
      state.SkipWithError("the record was not read");
      break;
    }
    benchmark::DoNotOptimize(record.ui.GetString());
    if (++i == names.size()) i = 0;
  }
}

// The 17 records of one device's values in the raw copy.
std::vector<std::string> DeviceValueKeys(bench::RawLmdb& raw, int device) {
  std::vector<std::string> keys;
  std::uint64_t id = raw.KeyId(bench::FullPath(bench::DevicePath(device)));
  if (id == 0) return keys;
  for (const orvanta::devices::DeviceValue& value : kDeviceValues) {
    keys.push_back(bench::RawLmdb::ValueKey(id, value.name));
  }
  return keys;
}

bool MeasureFigures(FILE* out, const std::filesystem::path& raw_copy) {
  bench::OtherWriter writer;
  if (!writer.Start(bench::TouchWriter(HKEY_LOCAL_MACHINE, raw_copy))) return false;
  bench::RawLmdb raw(raw_copy);
  raw.Describe("raw copy of the hive");
  RawScan raw_scan(raw);
  std::vector<std::string> record_keys = DeviceValueKeys(raw, 7);
  if (!raw.ok() || !raw_scan.ok() || record_keys.empty()) return false;

  auto scan = [] { return bench::ScanAvailableDevices(kFigureSize); };
  auto raw_read = [&raw, &raw_scan] { return raw.Read(raw_scan); };
  bench::Repeated("scan", [&](benchmark::State& state) {
    for (auto _ : state) {
      if (!scan()) state.SkipWithError("the scan did not list every device");
    }
  });
  bench::Repeated("raw-scan", [&](benchmark::State& state) {
    for (auto _ : state) {
      if (!raw_read()) state.SkipWithError("the raw scan failed");
    }
  });
  bench::RegisterAfterChanges("scan-commit", writer, bench::kStoreChange, scan);
  bench::RegisterAfterChanges("raw-scan-commit", writer, bench::kRawChange, raw_read);
  bench::Repeated("record", BM_ScanRecord);
  bench::Repeated("raw-record", [&](benchmark::State& state) { raw.TimeGets(state, record_keys); });
  return bench::RunRegistered(out);
}

bool MeasureScale(FILE* out, int size) {
  benchmark::RegisterBenchmark(("scan/" + std::to_string(size)).c_str(),
                               [size](benchmark::State& state) {
                                 for (auto _ : state) {
                                   if (!bench::ScanAvailableDevices(size)) state.SkipWithError("the scan failed");
                                 }
                               })
      ->MinTime(0.3);
  return bench::RunRegistered(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeBenchmarks(argc, argv)) return 2;
  bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "devices_bench: cannot make a temporary store\n");
    return 1;
  }
  auto registry = [&](int size) { return store.root() / ("devices-" + std::to_string(size)); };
  const std::filesystem::path raw_copy = registry(kFigureSize) / "raw";
  bench::Times times;
  for (int size : kSizes) {
    if (!bench::RunInChildAt(times, registry(size), [size](FILE*) {
          return bench::WriteHive(HKEY_LOCAL_MACHINE, {.devices = size, .listed_names = 1000});
        })) {
      std::fprintf(stderr, "devices_bench: cannot write %d devices\n", size);
      return 1;
    }
  }
  if (!bench::CopyHive(registry(kFigureSize) / "machine", raw_copy) ||
      !bench::RunInChildAt(times, registry(kFigureSize),
                           [&](FILE* out) { return MeasureFigures(out, raw_copy); })) {
    std::fprintf(stderr, "devices_bench: the scan figures failed\n");
    return 1;
  }
  std::printf("running %d rounds of the three sizes\n", kRounds);
  for (int round = 0; round < kRounds; ++round) {
    for (int size : kSizes) {
      if (!bench::RunInChildAt(times, registry(size),
                               [size](FILE* out) { return MeasureScale(out, size); })) {
        std::fprintf(stderr, "devices_bench: the scan of %d devices failed\n", size);
        return 1;
      }
    }
  }
  benchmark::Shutdown();

  std::printf("\n");
  double per_device[std::size(kSizes)];
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    per_device[i] = bench::Median(times, "scan/" + std::to_string(kSizes[i])) / kSizes[i];
    std::printf("GetAvailableDevicesInfo, %5d devices: %7.3f ms a scan, %.3g us a device\n",
                kSizes[i], per_device[i] * kSizes[i] * 1e3, per_device[i] * 1e6);
  }
  bench::PrintRatio("scan", bench::Median(times, "scan"), bench::Median(times, "raw-scan"), 3.0,
                    "GetAvailableDevicesInfo of 20 devices / raw walk + 340 mdb_get");
  bench::PrintRatio("scan-commit", bench::Median(times, bench::AfterChanges("scan-commit")),
                    bench::Median(times, bench::AfterChanges("raw-scan-commit")), 3.0,
                    "the same right after another process's commit / renewed after a raw commit");
  bench::PrintRatio("scale", per_device[2], per_device[0], 1.3,
                    "GetAvailableDevicesInfo per device, 2,000 devices / 20");
  bench::PrintRatio("record", bench::Median(times, "record"), bench::Median(times, "raw-record"),
                    40.0, "one device read by the scan / 17 mdb_get");
  return 0;
}
