#include "platform/store/engine/reader_pool.h"

#include <chrono>

#include "platform/store/contained/contained.h"
#include "platform/store/contained/errors.h"

namespace orvanta::store {
namespace {

// How long a reader waits for a transaction before it gives up. Reads take microseconds, so only
// a stuck process (or a full reader table) makes anyone wait this long.
constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kRetry = std::chrono::milliseconds(1);

// The slot this thread last parked a transaction in; per thread, whichever pool it was.
thread_local std::size_t t_home = kReadersPerProcess;

}  // namespace

MDB_txn* ReaderPool::TakeParked() {
  if (t_home < kReadersPerProcess) {
    if (MDB_txn* txn = parked_[t_home].txn.exchange(nullptr, std::memory_order_acquire)) {
      return txn;
    }
  }
  for (std::size_t i = 0; i < kReadersPerProcess; ++i) {
    if (parked_[i].txn.load(std::memory_order_relaxed) == nullptr) continue;
    if (MDB_txn* txn = parked_[i].txn.exchange(nullptr, std::memory_order_acquire)) {
      t_home = i;
      return txn;
    }
  }
  return nullptr;
}

LONG ReaderPool::Create(MDB_txn** txn) {
  std::size_t count = created_.load(std::memory_order_relaxed);
  while (count < kReadersPerProcess) {
    if (created_.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) {
      int rc = contained::TxnBegin(env_, MDB_RDONLY, txn);
      if (rc == 0) return ERROR_SUCCESS;
      created_.fetch_sub(1, std::memory_order_relaxed);
      // Another process holds every slot of the reader table: wait, as for one of our own.
      return rc == MDB_READERS_FULL ? ERROR_NO_SYSTEM_RESOURCES : TranslateError(rc, Direction::kRead);
    }
  }
  return ERROR_NO_SYSTEM_RESOURCES;
}

LONG ReaderPool::Acquire(MDB_txn** txn) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (MDB_txn* parked = TakeParked()) {
      int rc = contained::TxnRenew(parked);
      if (rc == 0) {
        *txn = parked;
        return ERROR_SUCCESS;
      }
      mdb_txn_abort(parked);
      created_.fetch_sub(1, std::memory_order_relaxed);
      return TranslateError(rc, Direction::kRead);
    }
    LONG status = Create(txn);
    if (status != ERROR_NO_SYSTEM_RESOURCES) return status;
    if (std::chrono::steady_clock::now() >= deadline) return status;
    // Every transaction is in use: wait until one is parked (or a moment passes, for slots of the
    // reader table that other processes give up).
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.fetch_add(1, std::memory_order_seq_cst);
    released_.wait_for(lock, kRetry);
    waiting_.fetch_sub(1, std::memory_order_relaxed);
  }
}

void ReaderPool::Release(MDB_txn* txn) {
  mdb_txn_reset(txn);
  std::size_t home = t_home < kReadersPerProcess ? t_home : 0;
  for (std::size_t i = 0; i < kReadersPerProcess; ++i) {
    std::size_t slot = (home + i) % kReadersPerProcess;
    MDB_txn* empty = nullptr;
    if (parked_[slot].txn.compare_exchange_strong(empty, txn, std::memory_order_release)) {
      t_home = slot;
      break;
    }
  }
  Notify();
}

// Its slot in the pool is freed for a new transaction.
void ReaderPool::Discard(MDB_txn* txn) {
  mdb_txn_abort(txn);
  created_.fetch_sub(1, std::memory_order_relaxed);
  Notify();
}

void ReaderPool::Notify() {
  if (waiting_.load(std::memory_order_seq_cst) > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    released_.notify_one();
  }
}

}  // namespace orvanta::store
