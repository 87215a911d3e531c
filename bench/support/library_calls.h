// The library calls that the figures time, made the same way on either platform.
#ifndef ORVANTA_BENCH_SUPPORT_LIBRARY_CALLS_H_
#define ORVANTA_BENCH_SUPPORT_LIBRARY_CALLS_H_

namespace orvanta::bench {

// GetOrvantaMSPeakDetectionType, which must find the type that the bench hive stores for the
// typical setting (bench/support/bench_hive.h).
bool ReadTypicalSetting();

// GetAvailableDevicesInfo, which must list all `installed` devices.
bool ScanAvailableDevices(int installed);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_LIBRARY_CALLS_H_
