// What the Linux benchmark programs share besides the ratios (bench/support/ratios.h): a temporary
// store that is always removed, raw LMDB baselines in the store's own record layout, and
// measurements in child processes that report their times through a pipe.
#ifndef ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_
#define ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_

#include <lmdb.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/ratios.h"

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

// Runs `body` in a child process, which reports its times to the pipe it is given, and adds them
// to `times`. True when the body returned true; a process that a measurement needs on its own
// (a store of its own, other privileges) is a child so that the parent stays as it was.
bool RunInChild(Times& times, const std::function<bool(FILE*)>& body);

// RunInChild with the child's store in `registry` (ORVANTA_REGISTRY), for a store of its own.
bool RunInChildAt(Times& times, const std::filesystem::path& registry,
                  const std::function<bool(FILE*)>& body);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_BENCH_SUPPORT_H_
