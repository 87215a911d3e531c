// A hive: the LMDB environment of one root, opened once per process.
//
// The hive is opened on first use, after its folder and files have been checked (hive_files.h).
// One that does not exist yet reads as empty and is laid out by the first write. A process that
// may write a hive uses its live environment; so does every user of their own hive. A user who
// may not write the machine hive reads the copies that its writers publish (published_page.h),
// reads again when a writer rewrote the copy while it read, and never touches a file that it could
// use to disturb anyone else. After a fork the child opens its
// hives anew: LMDB environments must not be used across fork().
//
// Every registry call is one transaction: a read renews a reusable read transaction (no
// allocation, no system call) from the process's bounded pool of them (reader_pool.h), or the
// thread's own on a published copy, which takes no slot in any reader table; a change is one write
// transaction committed with a full sync before the call returns. Writers of a hive take an
// exclusive flock on writers.lock (writers_lock.h), then LMDB's writer lock, and check that the
// hive's paths still lead to the files they have open: a writer holding a lock file that was
// replaced since is refused (with a message to restart) rather than write beside a writer of the
// new one. The machine hive's writer publishes the committed state for its readers before it lets
// go.
//
// Every call into LMDB is contained (contained.h): a damaged page that makes LMDB fault, assert
// or search for ever makes the registry call ERROR_BADDB, with a problem text naming the file, and
// its transaction is aborted; the process and its other calls go on.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_HIVE_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_HIVE_H_

#include <lmdb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/contained/contained.h"
#include "platform/store/engine/hive_state.h"
#include "platform/store/engine/live_state.h"
#include "platform/store/engine/read_source.h"
#include "platform/store/engine/recent_commits.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/published/publisher.h"
#include "platform/store/tx/tx.h"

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

  // Names the hive's latest committed state; while it stays the same, nothing changed.
  std::uint64_t Version();

  // The version together with the environment it belongs to.
  HiveState State() {
    std::uint64_t version = Version();  // first: it may open the hive, which sets the serial
    return HiveState{serial_.load(std::memory_order_relaxed), version};
  }

  // Whether no commit after `then` up to `now` changed a record of `key`, as far as the change
  // records tell (recent_commits.h); `learn`: reads those not read yet.
  bool KeyUnchanged(std::uint64_t key, HiveState then, HiveState now, Learn learn);

  // What went wrong the last time the hive could not be opened or written, for people to read.
  std::string Problem();

  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

 private:
  // How this process reads the hive.
  enum class Mode { kLive, kPublished };

  // A write transaction with the locks it holds; ends whatever has not been committed.
  struct WriteLease {
    std::unique_lock<std::mutex> writing;
    MDB_txn* txn = nullptr;
    int locked_fd = -1;
    bool upgrades = false;  // brings the hive to the current format
    TxContext context;
    ~WriteLease();
  };

  Hive(Root root, std::uint64_t epoch);
  ~Hive() = delete;  // hives live as long as the process (and are abandoned after fork)

  LONG AcquireRead(ReadLease* lease);
  LONG BeginWrite(WriteLease* lease);
  LONG Commit(WriteLease* lease);
  LONG PublishForReaders();

  // Opens the hive if it exists (or `create`). ERROR_FILE_NOT_FOUND: no hive yet; ERROR_BADDB,
  // whether there is one or not, when the loaded LMDB is one whose layout the store does not know.
  LONG EnsureOpen(bool create);
  LONG OpenLive(std::unique_ptr<HiveFolder> folder, bool writable, bool create);
  LONG OpenPublished(std::unique_ptr<HiveFolder> folder);
  LONG Fail(std::string problem, LONG status);
  LONG Damaged();  // ERROR_BADDB, with the problem text of a damaged hive
  // ERROR_ACCESS_DENIED for a write by a process that may only read the open hive, with why.
  LONG ReadOnlyForThisUser();

  const Root root_;
  const std::uint64_t epoch_;
  std::mutex mutex_;        // opening, the problem text, the published copies open
  std::mutex write_mutex_;  // one write, with its publication, at a time in this process
  std::atomic<bool> open_{false};
  Mode mode_ = Mode::kLive;
  std::unique_ptr<HiveFolder> folder_;
  std::unique_ptr<Publisher> publisher_;  // the machine hive's writers: the readers' copies

  // The live environment.
  MDB_env* env_ = nullptr;
  MDB_dbi db_ = 0;
  bool writable_ = false;
  int data_fd_ = -1;     // the data file
  int writers_fd_ = -1;  // writers.lock, for the writers' flock (writers_lock.h)
  FileId data_id_;     // the files the environment has open: a file put in place of any later
  FileId lock_id_;     // is another hive, which this environment must not write as its own
  FileId writers_id_;
  std::unique_ptr<LiveState> live_;  // what its reads and writes share

  // Where reads come from: the live environment or the published copies, chosen at opening.
  std::unique_ptr<ReadSource> reads_;

  // What the change records told of the recent commits. Its lock is held while they are read: the
  // other threads asking meanwhile want the same records.
  std::mutex commits_mutex_;
  RecentCommits commits_;

  // Tells this environment's reusable read transactions and cached answers apart; 0 until open.
  std::atomic<std::uint64_t> serial_{0};
  std::string problem_;

  friend struct HiveRegistry;
  friend std::uint64_t SerialInUse(Root root);
};

// Both run `body` so that an exception from it (memory running out) still ends the transaction:
// a write left open would hold the hive's writer lock against every process, a read its snapshot.
// A call that LMDB failed in on a damaged page is ERROR_BADDB whatever the body made of it, and its
// transaction is aborted, never reused.
template <typename Body>
LONG Hive::Read(Body&& body) {
  for (;;) {
    contained::DamageWatch watch;
    ReadLease lease;
    LONG status = AcquireRead(&lease);
    if (status == ERROR_FILE_NOT_FOUND) {
      Tx empty(nullptr, 0, Direction::kRead, TxContext{});
      return body(empty);
    }
    if (status == ERROR_SUCCESS) {
      struct End {
        ReadSource* reads;
        ReadLease* lease;
        bool ended = false;
        ~End() {
          if (!ended) reads->End(lease);
        }
      } end{reads_.get(), &lease};
      Tx tx(lease.txn, lease.db, Direction::kRead, lease.context);
      status = body(tx);
      end.ended = true;
      // Read again, from the copy now current; what this read found counts for nothing. The body
      // keeps nothing that a later call could take for an answer of the state now current: it
      // names what it keeps by the publication it read, which no later call reads again.
      if (!end.reads->End(&lease)) continue;
    }
    return watch.damaged() ? Damaged() : status;
  }
}

template <typename Body>
LONG Hive::Write(Body&& body) {
  contained::DamageWatch watch;
  WriteLease lease;
  LONG status = BeginWrite(&lease);
  if (status == ERROR_SUCCESS) {
    Tx tx(lease.txn, db_, Direction::kWrite, lease.context);
    status = body(tx);
    // A commit that brings the hive to the current format rewrites records of its own.
    if (status == ERROR_SUCCESS && !lease.upgrades) status = tx.RecordChanges();
    if (status == ERROR_SUCCESS) status = Commit(&lease);
  }
  // A damaged copy that its publication met after the commit does not undo the write.
  return status != ERROR_SUCCESS && watch.damaged() ? Damaged() : status;
}

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_HIVE_H_
