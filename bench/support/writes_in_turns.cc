/*
 * Registers a benchmark body that writes a text through the caller's function in each iteration,
 * then puts the same text raw, timing both with a steady clock. The seconds gather in two vectors,
 * whose medians become the counters.
 */
#include "bench/support/writes_in_turns.h"

#include <chrono>
#include <iterator>
#include <vector>

#include "bench/support/bench_hive.h"
#include "bench/support/read_paths.h"

namespace orvanta::bench {

void RegisterWritesInTurns(const std::string& name, RawLmdb& raw,
                           std::function<bool(const std::wstring& text)> write) {
  // `raw` is captured by reference and must outlive the registered benchmark; `write` is copied.
  auto body = [&raw, write](benchmark::State& state) {
    std::uint64_t raw_key = raw.KeyId(FullPath(L"Global"));
    if (raw_key == 0) {
      state.SkipWithError("the copy has no Global key");
      return;
    }
    // The minus one drops the array's terminating zero, which would otherwise become part of the
    // name.
    const std::u16string name16(std::begin(kWriteName), std::end(kWriteName) - 1);
    const std::wstring texts[2] = {L"1234", L"4321"};
    std::vector<double> store_seconds;
    std::vector<double> raw_seconds;
    std::size_t turn = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
      // Goes 1, 0, 1, so the first iteration writes "4321", the next "1234".
      turn ^= 1;
      const std::u16string text16(texts[turn].begin(), texts[turn].end());
      auto start = Clock::now();
      bool stored = write(texts[turn]);
      auto middle = Clock::now();
      bool raw_stored = !raw.PutText(raw_key, name16, text16).empty();
      auto end = Clock::now();
      if (!stored || !raw_stored) {
        state.SkipWithError("a write failed");
        break;
      }
      store_seconds.push_back(std::chrono::duration<double>(middle - start).count());
      raw_seconds.push_back(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["store"] = Median(store_seconds);
    state.counters["raw"] = Median(raw_seconds);
  };
  Repeated(name, body, kWritesPerRepetition);
}

}  // namespace orvanta::bench
