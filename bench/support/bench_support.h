// What every benchmark program here shares: a temporary store that is always removed, raw LMDB
// baselines in the store's own record layout, measurements in child processes that report their
// times through a pipe, and figures printed as ratios of two times measured in the same run
// (absolute times on our build machines move from run to run).
#ifndef ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_
#define ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>
#include <lmdb.h>

#include <cstdint>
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
// database), for baselines: a copy of a bench hive (CopyHive), whose records are laid out as the
// store's, or a new environment. LMDB forbids opening one environment twice in a process, so a
// baseline never reads the store's own hive.
class RawLmdb {
 public:
  explicit RawLmdb(const std::filesystem::path& folder);
  ~RawLmdb();
  RawLmdb(const RawLmdb&) = delete;
  RawLmdb& operator=(const RawLmdb&) = delete;

  bool ok() const { return db_open_; }
  MDB_dbi db() const { return db_; }
  // Prints the number of records and the depth of the B-tree.
  void Describe(const char* what);
  // The id of the key at `path` below the root (components separated by backslashes); 0 if none.
  std::uint64_t KeyId(const std::wstring& path);
  // The LMDB key of value `name` of key `key_id`.
  static std::string ValueKey(std::uint64_t key_id, const std::wstring& name);
  // Puts a REG_SZ value record of key `key_id` named `name` holding `text` in a write transaction
  // of its own; returns its LMDB key.
  std::string PutText(std::uint64_t key_id, std::u16string_view name, std::u16string_view text);
  // Times mdb_get of `keys` in turn in one read transaction that stays open, as the benchmark's
  // loop body; fails the benchmark if a key is missing.
  void TimeGets(benchmark::State& state, const std::vector<std::string>& keys);
  // Runs `body(txn)` in this object's read transaction, renewed for it and reset after, as the
  // store reads; false if the transaction could not be renewed or the body failed.
  template <typename Body>
  bool Read(Body body) {
    if (reader_ == nullptr || mdb_txn_renew(reader_) != 0) return false;
    bool ok = body(reader_);
    mdb_txn_reset(reader_);
    return ok;
  }
  // In `txn`: whether `key` is found; and the sub-keys of `key_id` walked with a cursor, their ids
  // added to `ids` when given; the number walked, or -1 on an error.
  bool Get(MDB_txn* txn, const std::string& key);
  long WalkSubKeys(MDB_txn* txn, std::uint64_t key_id, std::vector<std::uint64_t>* ids);

 private:
  MDB_env* env_ = nullptr;
  MDB_dbi db_ = 0;
  bool db_open_ = false;
  MDB_txn* reader_ = nullptr;
};

double Median(std::vector<double> values);

// Seconds per iteration by benchmark name, as child processes report them.
using Times = std::map<std::string, std::vector<double>>;

// Writes one time to a parent's pipe, as a "name<TAB>seconds" line.
void ReportTime(FILE* out, const std::string& name, double seconds);

// Sends each repetition's time per iteration to a parent's pipe (see ReportTime), and each of its
// counters as "name/counter", a time in seconds too; errors go to standard error.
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

// RunInChild with the child's store in `registry` (ORVANTA_REGISTRY), for a store of its own.
bool RunInChildAt(Times& times, const std::filesystem::path& registry,
                  const std::function<bool(FILE*)>& body);

// In a child: runs the registered benchmarks, reporting to the parent's pipe, then forgets them.
bool RunRegistered(FILE* out);

// The median of `name`'s times, 0 if it never ran.
double Median(const Times& times, const std::string& name);

// Prints "ratio NAME: X (target <= T) met|MISSED [what: a / b]"; returns whether it was met.
bool PrintRatio(const char* name, double numerator, double denominator, double target,
                const char* what);

// Reads Google Benchmark's flags, with repetitions interleaved at random by default (so that a slow
// spell of the machine falls on both sides of a ratio); false on a flag it does not know.
bool InitializeBenchmarks(int argc, char** argv);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_
