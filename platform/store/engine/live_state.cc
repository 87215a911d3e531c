/*
 * Turns a live transaction into the context its reads need, caching in atomics what threads would
 * otherwise look up for each transaction. Check compares the transaction's id with the ids
 * remembered for the format and the file length, and repeats only the lookup whose answer may be
 * out of date. Upgraded ends the format lookups for good.
 */
#include "platform/store/engine/live_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/store/contained/contained.h"
#include "platform/store/contained/errors.h"
#include "platform/store/records/hive_format.h"

namespace orvanta::store {

LiveState::LiveState(MDB_env* env, MDB_dbi db, int data_fd, HiveProblem problem,
                     std::uint32_t format, std::uint64_t txnid, const char* map_begin,
                     std::uint64_t map_bytes)
    : env_(env),
      db_(db),
      data_fd_(data_fd),
      problem_(problem),
      map_begin_(map_begin),
      map_end_(map_begin != nullptr ? map_begin + map_bytes : nullptr),
      format_(format),
      format_txnid_(txnid) {
  MDB_stat stat;
  mdb_env_stat(env, &stat);
  page_size_ = stat.ms_psize;
}

void LiveState::Upgraded() { format_.store(kFormatVersion, std::memory_order_release); }

LONG LiveState::Check(MDB_txn* txn, bool writing, TxContext* context) {
  std::uint64_t id = mdb_txn_id(txn);
  context->snapshot_id = id;
  std::uint32_t format = format_.load(std::memory_order_acquire);
  // Once the current format is seen it is never read again. An older one holds only for its own
  // transaction: read in 40, it is reused for 40 and read again for 41.
  if (format != kFormatVersion && id != format_txnid_.load(std::memory_order_acquire)) {
    std::string why;
    LONG status = ReadFormat(txn, db_, &format, &why);
    std::lock_guard<std::mutex> lock(problem_.lock);
    if (status != ERROR_SUCCESS) return problem_.Set(problem_.folder.path() + why, status);
    format_.store(format, std::memory_order_release);
    if (!writing) format_txnid_.store(id, std::memory_order_release);
  }
  context->checksums = format == kFormatVersion;
  if (id != checked_txnid_.load(std::memory_order_relaxed)) {
    MDB_envinfo info;
    if (int rc = contained::EnvInfo(env_, &info)) return TranslateError(rc, Direction::kRead);
    // The file may end before the last page in use (pages that a commit took and let go again are
    // never written, until its writer lengthens the file): what lies past its end is not read.
    std::uint64_t needed = (std::uint64_t{info.me_last_pgno} + 1) * page_size_;
    // With 4096-byte pages and last page 9, 40960 bytes are needed; a remembered length of 32768
    // calls for a new fstat, one of 40960 does not.
    if (needed > checked_bytes_.load(std::memory_order_relaxed)) {
      struct stat now;
      if (fstat(data_fd_, &now) != 0) return TranslateError(errno, Direction::kRead);
      checked_bytes_.store(static_cast<std::uint64_t>(now.st_size), std::memory_order_relaxed);
    }
    if (!writing) checked_txnid_.store(id, std::memory_order_relaxed);
  }
  std::uint64_t bytes = checked_bytes_.load(std::memory_order_relaxed);
  // Zero when the mapping was not found, which leaves all three bounds null.
  auto mapped = static_cast<std::uint64_t>(map_end_ - map_begin_);
  context->map = MapBounds{map_begin_, map_begin_ + std::min(bytes, mapped), map_end_};
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
