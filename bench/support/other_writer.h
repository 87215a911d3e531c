// Another process that commits a change each time it is asked, so that a figure can time the
// first call after a commit that this process did not make.
#ifndef ORVANTA_BENCH_SUPPORT_OTHER_WRITER_H_
#define ORVANTA_BENCH_SUPPORT_OTHER_WRITER_H_

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace orvanta::bench {

class OtherWriter {
 public:
  // What the writer commits, by the number it is asked with; runs in the writer's process.
  using Commit = std::function<bool(std::uint8_t what, std::uint32_t turn)>;

  OtherWriter() = default;
  ~OtherWriter();
  OtherWriter(const OtherWriter&) = delete;
  OtherWriter& operator=(const OtherWriter&) = delete;

  // Forks the writer. Call it before this process opens a store or an LMDB environment: the
  // writer opens its own, as any other process would.
  bool Start(Commit commit);
  // Asks for change `what` and returns once it is committed; false if the writer failed.
  bool Change(std::uint8_t what);

 private:
  pid_t pid_ = -1;
  int ask_ = -1;
  int told_ = -1;
};

// The benchmark's loop: each iteration asks `writer` for change `what` (not timed), then times
// `call`, which must succeed. Register it with UseManualTime() and a fixed number of iterations.
// A slow moment of the machine lengthens a few calls by far more than a call takes, so the
// repetition also reports the median call, as counter "median" (see AfterChanges).
void TimeAfterChanges(benchmark::State& state, OtherWriter& writer, std::uint8_t what,
                      const std::function<bool()>& call);

// The name under which a child reports the median call of benchmark `name` (TimeAfterChanges).
inline std::string AfterChanges(const std::string& name) { return name + "/median"; }

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_OTHER_WRITER_H_
