// A hive: the LMDB environment of one root, opened once per process.
//
// The hive is opened on first use. One that does not exist yet reads as empty and is created by
// the first write; the machine hive is created readable by everyone (folder 0755, data 0644, lock
// file 0666, since every reader registers itself in the lock file), the user hive private to its
// user (0700, files 0600). A process opens a hive read-write when it may write its files, and
// read-only otherwise. After a fork the child opens its hives anew: LMDB environments must not
// be used across fork().
//
// Every registry call is one transaction: reads use the calling thread's reusable read
// transaction (no allocation, no system call), a change is one write transaction committed with a
// full sync before the call returns.
#ifndef ORVANTA_PLATFORM_STORE_HIVE_H_
#define ORVANTA_PLATFORM_STORE_HIVE_H_

#include <lmdb.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/hive_location.h"
#include "platform/store/lookup_cache.h"
#include "platform/store/tx.h"

namespace orvanta::store {

class Hive {
 public:
  // The process's hive of `root`.
  static Hive& Of(Root root);

  // Runs `body(Tx&)` in a read transaction on the latest committed state.
  template <typename Body>
  LONG Read(Body&& body);

  // Runs `body(Tx&)` in a write transaction, committed durably when it returns ERROR_SUCCESS and
  // abandoned otherwise, so that a failed call changes nothing. Creates a missing hive.
  template <typename Body>
  LONG Write(Body&& body);

  // ERROR_SUCCESS when this process may change the hive, else why not.
  LONG CheckWritable();

  // The id of the hive's last committed transaction; while it stays the same, nothing changed.
  std::uint64_t Version();

  // The version together with the environment it belongs to.
  HiveState State() {
    std::uint64_t version = Version();  // first: it may open the hive, which sets the serial
    return HiveState{serial_.load(std::memory_order_relaxed), version};
  }

  // What went wrong the last time the hive could not be opened, for people to read.
  std::string Problem();

  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

 private:
  struct ReadLease {
    MDB_txn* txn = nullptr;
    bool borrowed = false;  // the thread's reusable transaction, to be reset afterwards
  };

  Hive(Root root, std::uint64_t epoch);
  ~Hive() = delete;  // hives live as long as the process (and are abandoned after fork)

  LONG AcquireRead(ReadLease* lease);
  void ReleaseRead(ReadLease* lease);
  LONG BeginWrite(MDB_txn** txn);
  LONG Commit(MDB_txn* txn);

  // Opens the environment if its files exist (or `create`). ERROR_FILE_NOT_FOUND: no hive yet.
  LONG EnsureOpen(bool create);
  LONG OpenEnvironment(const HiveLocation& location, bool create);
  LONG Fail(std::string problem, LONG status);

  const Root root_;
  const std::uint64_t epoch_;
  std::mutex mutex_;
  std::atomic<bool> open_{false};
  MDB_env* env_ = nullptr;
  MDB_dbi db_ = 0;
  bool writable_ = false;
  std::string data_path_;  // the data file, and which file it was when opened:
  dev_t data_device_ = 0;  // a file put in its place later is another hive, which this
  ino_t data_inode_ = 0;   // environment must not write as if it were its own
  // Tells this environment's reusable read transactions and cached answers apart; 0 until open.
  std::atomic<std::uint64_t> serial_{0};
  std::string problem_;

  friend struct HiveRegistry;
  friend struct ThreadReaders;
};

// Both run `body` so that an exception from it (memory running out) still ends the transaction:
// a write left open would hold the hive's writer lock against every process, a read its snapshot.
template <typename Body>
LONG Hive::Read(Body&& body) {
  ReadLease lease;
  LONG status = AcquireRead(&lease);
  if (status == ERROR_FILE_NOT_FOUND) {
    Tx empty(nullptr, 0, Direction::kRead);
    return body(empty);
  }
  if (status != ERROR_SUCCESS) return status;
  struct Release {
    Hive* hive;
    ReadLease* lease;
    ~Release() { hive->ReleaseRead(lease); }
  } release{this, &lease};
  Tx tx(lease.txn, db_, Direction::kRead);
  return body(tx);
}

template <typename Body>
LONG Hive::Write(Body&& body) {
  MDB_txn* txn = nullptr;
  if (LONG status = BeginWrite(&txn)) return status;
  struct Abort {
    MDB_txn* txn;
    ~Abort() {
      if (txn != nullptr) mdb_txn_abort(txn);
    }
  } abort{txn};
  Tx tx(txn, db_, Direction::kWrite);
  if (LONG status = body(tx)) return status;
  abort.txn = nullptr;  // a commit ends the transaction whatever its outcome
  return Commit(txn);
}

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_HIVE_H_
