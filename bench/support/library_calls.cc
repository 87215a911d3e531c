/*
 * Wraps two library calls as pass-or-fail checks, so that code timing them also notices a wrong
 * answer.
 */
#include "bench/support/library_calls.h"

#include <benchmark/benchmark.h>

#include "orvanta/devices.h"
#include "orvanta/settings.h"

namespace orvanta::bench {
namespace {

// The bench hive stores "1" for the typical setting.
constexpr auto kStoredType = static_cast<ePeakDetectionAlgorithm>(1);

}  // namespace

bool ReadTypicalSetting() {
  ePeakDetectionAlgorithm type = kPeakDetectionAlgorithm2;
  return GetOrvantaMSPeakDetectionType(type) == 1 && type == kStoredType;
}

bool ScanAvailableDevices(int installed) {
  CArray<device_info, device_info&> devices;
  bool ok = GetAvailableDevicesInfo(devices, 0) == installed;
  // Nothing here reads the listed entries, so this keeps the compiler from treating the array's
  // data as unused.
  benchmark::DoNotOptimize(devices.GetData());
  return ok;
}

}  // namespace orvanta::bench
