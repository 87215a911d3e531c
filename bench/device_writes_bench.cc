// What writing device records costs.
//
//   record   AddOrReplaceDeviceInfo of one device of 17 values in a machine hive of 2,000 devices
//            (the device rewritten, its texts changed each time), against RegSetValueExW of one
//            value on an open key of a user hive of the same devices: one durable commit that
//            publishes nothing, which a record written in one commit cannot beat; a ratio of two
//            times measured in the same run
//   fill     AddOrReplaceDeviceInfo of 2,000 devices, one after another, into an empty machine
//            hive: its seconds, which is what an installer waits for, judged as such, and against
//            2,000 of those user-hive writes
//
// The hives are written in one batch by a child process (bench/support/bench_hive.h); each
// measurement runs in a child of its own, the fill in a store of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_hive.h"
#include "bench/support/bench_support.h"
#include "devices/device_values.h"
#include "orvanta/devices.h"
#include "platform/registry.h"

namespace {

namespace bench = orvanta::bench;
using bench::Times;

constexpr int kDevices = 2000;
constexpr int kProbe = 11;  // the device that the record figure rewrites

// Device `device` as an installer writes it; `turn` changes every text.
device_info Record(int device, int turn) {
  device_info record;
  record.name = bench::DeviceName(device).c_str();
  for (const orvanta::devices::DeviceValue& value : orvanta::devices::kDeviceValues) {
    if (value.text == nullptr) continue;
    std::wstring text = bench::DeviceValueText(value.name, device) + std::to_wstring(turn);
    record.*value.text = text.c_str();
  }
  record.device_type = eLC;
  return record;
}

void BM_Record(benchmark::State& state) {
  int turn = 0;
  for (auto _ : state) {
    device_info record = Record(kProbe, ++turn);
    if (AddOrReplaceDeviceInfo(record) != 1) {
      state.SkipWithError("the record was not written");
      break;
    }
  }
}

void BM_UserWrite(benchmark::State& state) {
  HKEY key = nullptr;
  std::wstring path = bench::FullPath(bench::DevicePath(kProbe));
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != 0) {
    state.SkipWithError("no key to write");
    return;
  }
  int turn = 0;
  for (auto _ : state) {
    std::vector<BYTE> data = bench::SzBytes(L"Status " + std::to_wstring(++turn));
    if (RegSetValueExW(key, L"Status", 0, REG_SZ, data.data(), static_cast<DWORD>(data.size()))) {
      state.SkipWithError("the value was not written");
      break;
    }
  }
  RegCloseKey(key);
}

bool MeasureRecord(FILE* out) {
  bench::Repeated("record", BM_Record);
  bench::Repeated("user-write", BM_UserWrite);
  return bench::RunRegistered(out);
}

bool MeasureFill(FILE* out) {
  auto start = std::chrono::steady_clock::now();
  for (int device = 0; device < kDevices; ++device) {
    device_info record = Record(device, 0);
    if (AddOrReplaceDeviceInfo(record) != 1) return false;
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  bench::ReportTime(out, "fill", took.count());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeBenchmarks(argc, argv)) return 2;
  bench::TempStore store;
  if (!store.ok()) {
    std::fprintf(stderr, "device_writes_bench: cannot make a temporary store\n");
    return 1;
  }
  const std::filesystem::path hives = store.root() / "hives";
  Times times;
  bool ok = bench::RunInChildAt(times, hives, [](FILE*) {
    bench::HiveShape shape;
    shape.devices = kDevices;
    return bench::WriteHive(HKEY_LOCAL_MACHINE, shape) &&
           bench::WriteHive(HKEY_CURRENT_USER, shape);
  });
  ok = ok && bench::RunInChildAt(times, hives, MeasureRecord);
  ok = ok && bench::RunInChildAt(times, store.root() / "fill", MeasureFill);
  if (!ok) {
    std::fprintf(stderr, "device_writes_bench: a measurement failed\n");
    return 1;
  }
  double record = bench::Median(times, "record");
  double user_write = bench::Median(times, "user-write");
  double fill = bench::Median(times, "fill");
  std::printf("record %.2f ms, user-hive write %.2f ms; fill of %d devices %.2f s\n", record * 1e3,
              user_write * 1e3, kDevices, fill);
  bench::PrintRatio("record", record, user_write, 2.0,
                    "AddOrReplaceDeviceInfo in 2,000 devices / one user-hive write");
  constexpr double kFillTarget = 16;
  std::printf(
      "%-20s: %6.2f s (target <= %.0f s) %s  [%d AddOrReplaceDeviceInfo into an empty "
      "machine hive]\n",
      "fill", fill, kFillTarget, fill <= kFillTarget ? "met" : "MISSED", kDevices);
  std::printf("ratio fill: %.2f [2,000 AddOrReplaceDeviceInfo / 2,000 user-hive writes]\n",
              fill / (user_write * kDevices));
  return 0;
}
