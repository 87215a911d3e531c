/*
 * Serves reads from the live environment: Begin borrows a transaction from the process's pool and
 * has the shared state check it, and End gives it back.
 */
#include "platform/store/engine/live_reads.h"

#include "platform/store/contained/contained.h"

namespace orvanta::store {

LONG LiveReads::Begin(ReadLease* lease) {
  if (LONG status = readers_.Acquire(&lease->txn)) {
    std::lock_guard<std::mutex> lock(problem_.lock);
    return problem_.Set(problem_.folder.path() +
                            ": no reader to be had in time (all of this process's are in use, "
                            "or the hive's reader table is full)",
                        status);
  }
  lease->db = state_.db();
  if (LONG status = state_.Check(lease->txn, false, &lease->context)) {
    // Hive::Read calls End only after a successful Begin, so a failed check must return the reader
    // here.
    End(lease);
    return status;
  }
  return ERROR_SUCCESS;
}

bool LiveReads::End(ReadLease* lease) {
  // A transaction that LMDB failed in is aborted, never reused.
  contained::DamageWatch::InDamagedSpan() ? readers_.Discard(lease->txn)
                                          : readers_.Release(lease->txn);
  lease->txn = nullptr;
  // A live snapshot is not rewritten under its reader, so Hive::Read never has to repeat the body.
  return true;
}

std::uint64_t LiveReads::Version() {
  MDB_envinfo info{};
  contained::EnvInfo(state_.env(), &info);
  return info.me_last_txnid;
}

const char* LiveReads::File() const { return kDataFile; }

}  // namespace orvanta::store
