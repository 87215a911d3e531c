// The read transactions of one live environment in one process: a bounded pool that every thread
// of the process draws from.
//
// Each LMDB read transaction holds a slot in the hive's reader table, which all processes share, for
// as long as it exists. Kept per thread, a program with thousands of threads would fill the table
// and its reads would fail. The pool holds at most kReadersPerProcess transactions, whatever the
// number of threads (MDB_NOTLS lets any thread use any of them); a thread that finds all of them
// in use waits for one. Idle transactions are parked reset, one slot each; a thread goes back to
// the slot it parked its last one in, so that in the common case taking and parking one costs an
// atomic exchange on a cache line of its own.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_READER_POOL_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_READER_POOL_H_

#include <lmdb.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "orvanta/platform.h"

namespace orvanta::store {

inline constexpr std::size_t kReadersPerProcess = 64;

class ReaderPool {
 public:
  explicit ReaderPool(MDB_env* env) : env_(env) {}
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  // A read transaction on the latest committed state. ERROR_NO_SYSTEM_RESOURCES when none could
  // be had in time: this process's are all in use, or the hive's reader table is full.
  LONG Acquire(MDB_txn** txn);

  // Gives a transaction back (it is reset here).
  void Release(MDB_txn* txn);

  // Ends a transaction that LMDB failed in (on a damaged page): it is aborted, never reused.
  void Discard(MDB_txn* txn);

 private:
  struct alignas(64) Parked {
    std::atomic<MDB_txn*> txn{nullptr};
  };

  MDB_txn* TakeParked();
  void Notify();  // wakes a thread waiting for a transaction
  LONG Create(MDB_txn** txn);

  MDB_env* const env_;
  Parked parked_[kReadersPerProcess];
  std::atomic<std::size_t> created_{0};
  std::atomic<int> waiting_{0};
  std::mutex mutex_;
  std::condition_variable released_;
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_READER_POOL_H_
