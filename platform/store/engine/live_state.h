// What the live environment's reads and writes share once it is open: the format last read (a
// format-1 hive may have been upgraded by another process) and how long the data file was last
// found to be (a shortened file would end a read in SIGBUS), checked again only when something
// was committed.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_LIVE_STATE_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_LIVE_STATE_H_

#include <lmdb.h>

#include <atomic>
#include <cstdint>

#include "orvanta/platform.h"
#include "platform/store/engine/read_source.h"
#include "platform/store/tx/tx.h"

namespace orvanta::store {

class LiveState {
 public:
  // `format`, read in transaction `txnid` at opening; `map_begin`: where the data file is mapped
  // (nullptr when not found), `map_bytes` long.
  LiveState(MDB_env* env, MDB_dbi db, int data_fd, HiveProblem problem, std::uint32_t format,
            std::uint64_t txnid, const char* map_begin, std::uint64_t map_bytes);
  LiveState(const LiveState&) = delete;
  LiveState& operator=(const LiveState&) = delete;

  // Fills `context` for `txn`: its snapshot, whether records carry checksums, the bounds of the
  // map that the file holds. A write transaction's id is that of the state it will commit, which
  // it does not see yet: what it finds is not remembered under that id.
  LONG Check(MDB_txn* txn, bool writing, TxContext* context);

  // A commit brought the hive to the current format.
  void Upgraded();

  MDB_env* env() const { return env_; }
  MDB_dbi db() const { return db_; }

 private:
  MDB_env* const env_;
  const MDB_dbi db_;
  const int data_fd_;
  const HiveProblem problem_;
  std::uint64_t page_size_ = 0;
  const char* const map_begin_;
  const char* const map_end_;
  std::atomic<std::uint32_t> format_;
  std::atomic<std::uint64_t> format_txnid_;      // the transaction that format_ was read in
  std::atomic<std::uint64_t> checked_txnid_{0};  // the data file was long enough for it
  std::atomic<std::uint64_t> checked_bytes_{0};
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_LIVE_STATE_H_
