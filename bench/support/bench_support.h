// What every benchmark program here shares: a temporary store that is always removed, a raw LMDB
// baseline of the store's own record layout, measurements in child processes that report their
// times through a pipe, and figures printed as ratios of two times measured in the same run
// (absolute times on our build machines move from run to run).
#ifndef ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_
#define ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>
#include <lmdb.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::bench {

// A fresh temporary folder with the store in it (ORVANTA_REGISTRY points there before the first
// registry call), removed at the end and also when the run is interrupted.
class TempStore {
 public:
  TempStore();
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  bool ok() const { return !root_.empty(); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A raw LMDB environment opened as the store opens its hives (MDB_NOTLS, full sync, the main
// database), holding records laid out as the store's, for baselines. LMDB forbids opening one
// environment twice in a process, so a baseline never reads the store's own hive.
class RawLmdb {
 public:
  explicit RawLmdb(const std::filesystem::path& folder);
  ~RawLmdb();
  RawLmdb(const RawLmdb&) = delete;
  RawLmdb& operator=(const RawLmdb&) = delete;

  bool ok() const { return db_open_; }
  // Puts a REG_SZ value record of key `key_id` named `name` holding `text`; returns its LMDB key.
  std::string PutText(std::uint64_t key_id, std::u16string_view name, std::u16string_view text);
  // Times mdb_get of `keys` in turn in one read transaction that stays open, as the benchmark's
  // loop body; fails the benchmark if a key is missing.
  void TimeGets(benchmark::State& state, const std::vector<std::string>& keys);

 private:
  MDB_env* env_ = nullptr;
  MDB_dbi db_ = 0;
  bool db_open_ = false;
};

// A console reporter that also keeps every repetition's time per iteration, by benchmark name.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The median over the repetitions of `name`, in seconds per iteration; 0 if it never ran.
  double Median(const std::string& name) const;

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

double Median(std::vector<double> values);

// Seconds per iteration by benchmark name, as child processes report them.
using Times = std::map<std::string, std::vector<double>>;

// Writes one time to a parent's pipe, as a "name<TAB>seconds" line.
void ReportTime(FILE* out, const std::string& name, double seconds);

// Sends each repetition's time per iteration to a parent's pipe (see ReportTime); errors go to
// standard error.
class PipeReporter : public benchmark::BenchmarkReporter {
 public:
  explicit PipeReporter(FILE* out) : out_(out) {}
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override;

 private:
  FILE* out_;
};

// Runs `body` in a child process, which reports its times to the pipe it is given, and adds them
// to `times`. True when the body returned true; a process that a measurement needs on its own
// (a store of its own, other privileges) is a child so that the parent stays as it was.
bool RunInChild(Times& times, const std::function<bool(FILE*)>& body);

// Prints "ratio NAME: X (target <= T) met|MISSED [what: a / b]"; returns whether it was met.
bool PrintRatio(const char* name, double numerator, double denominator, double target,
                const char* what);

// Runs the registered benchmarks with repetitions interleaved at random (so that a slow spell of
// the machine falls on both sides of a ratio), reporting to `reporter`.
int RunBenchmarks(int argc, char** argv, CollectingReporter& reporter);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_
