/*
 * Keeps a forked child that commits on request, driven one byte at a time over two pipes: the
 * parent sends the change number, the child answers 1 or 0. Start must succeed before Change can.
 * TimeAfterChanges waits for that answer before it starts the clock.
 */
#include "bench/support/other_writer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/bench_support.h"

namespace orvanta::bench {

OtherWriter::~OtherWriter() {
  if (pid_ < 0) return;
  // Closing the request pipe ends the child's read loop; waiting first would block forever.
  close(ask_);
  close(told_);
  int status = 0;
  waitpid(pid_, &status, 0);
}

bool OtherWriter::Start(Commit commit) {
  int ask[2];
  int told[2];
  if (pipe(ask) != 0) return false;
  if (pipe(told) != 0) {
    close(ask[0]);
    close(ask[1]);
    return false;
  }
  // Output still buffered at the fork would exist in both processes and could appear twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // While the child held this end itself, its read would never see the end of the pipe.
    close(ask[1]);
    close(told[0]);
    std::uint8_t what = 0;
    for (std::uint32_t turn = 1; read(ask[0], &what, 1) == 1; ++turn) {
      std::uint8_t done = commit(what, turn) ? 1 : 0;
      if (write(told[1], &done, 1) != 1) break;
    }
    // Skips the exit handlers and static destructors inherited from the parent.
    _exit(0);
  }
  close(ask[0]);
  close(told[1]);
  ask_ = ask[1];
  told_ = told[0];
  return true;
}

bool OtherWriter::Change(std::uint8_t what) {
  std::uint8_t done = 0;
  return pid_ > 0 && write(ask_, &what, 1) == 1 && read(told_, &done, 1) == 1 && done == 1;
}

void TimeAfterChanges(benchmark::State& state, OtherWriter& writer, std::uint8_t what,
                      const std::function<bool()>& call) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> seconds;
  for (auto _ : state) {
    if (!writer.Change(what)) {
      state.SkipWithError("the other writer did not commit");
      break;
    }
    auto start = Clock::now();
    bool ok = call();
    std::chrono::duration<double> took = Clock::now() - start;
    if (!ok) {
      state.SkipWithError("the call after a commit failed");
      break;
    }
    state.SetIterationTime(took.count());
    seconds.push_back(took.count());
  }
  state.counters["median"] = Median(seconds);
}

}  // namespace orvanta::bench
