// A write figure: a write through the library against a raw write transaction putting the same
// record in the copy of the hive, both durable commits. The disk's speed swings from one moment to
// the next, so the two are timed in turns, one store write then one raw write, and each
// repetition reports the median of each side, as counters "store" and "raw".
#ifndef ORVANTA_BENCH_SUPPORT_WRITES_IN_TURNS_H_
#define ORVANTA_BENCH_SUPPORT_WRITES_IN_TURNS_H_

#include <functional>
#include <string>

#include "bench/support/bench_support.h"

namespace orvanta::bench {

// Writes of two texts of the same length in turn, so that every write changes the stored data.
inline constexpr int kWritesPerRepetition = 100;
inline constexpr wchar_t kWriteName[] = L"Last Bench Write";

// Registers benchmark `name`, whose store side is `write(text)` of value kWriteName in Global;
// the figure is Median(times, name + "/store") against Median(times, name + "/raw").
void RegisterWritesInTurns(const std::string& name, RawLmdb& raw,
                           std::function<bool(const std::wstring& text)> write);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_WRITES_IN_TURNS_H_
