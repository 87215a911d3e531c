// The machine hive as the users who may not write it read it: published copies.
//
// LMDB's readers and writers share state in the lock file (the last transaction id, the reader
// table, the writer mutex), so a user who may write the lock file can make other processes see an
// older state of the hive and the next writer lose the last change. Nobody who may not write the
// hive may therefore write its lock file, and those users never use the live environment at all.
// Instead, after each commit the writer publishes a read-only copy of the hive,
// snapshot.mdb (written to a temporary file, synced, checked whole by the verifier, renamed into
// place), and then raises the
// generation in the small file "generation" (the copy it replaced keeps the name snapshot.old
// until the next publication):
//
//   u64 generation   0 while nothing is published; raised by one at each publication
//   u64 the live environment's transaction id that the copy holds
//   (native byte order; the file is one allocated page, mapped by everyone who reads it)
//
// Readers map the generation read-only and open the copy with MDB_RDONLY | MDB_NOLOCK, which is
// safe because a published file never changes: a new one replaces it by rename. A reader loads
// the generation at every call, a memory load and no system call, and opens the new copy when it
// changed, so it sees every change by its next call while sharing no writable state with anyone.
#ifndef ORVANTA_PLATFORM_STORE_PUBLISHED_H_
#define ORVANTA_PLATFORM_STORE_PUBLISHED_H_

#include <lmdb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/hive_files.h"
#include "platform/store/tx.h"

namespace orvanta::store {

inline constexpr char kSnapshotFile[] = "snapshot.mdb";
inline constexpr char kGenerationFile[] = "generation";

// The generation file, mapped for the life of the process.
class Generation {
 public:
  Generation() = default;
  ~Generation();
  Generation(const Generation&) = delete;
  Generation& operator=(const Generation&) = delete;

  // A writer opens the file for writing, making it (a whole page, allocated) when missing; a
  // reader opens it read-only, ERROR_FILE_NOT_FOUND when it is missing.
  LONG Open(const HiveFolder& folder, bool writer, std::string* problem);

  std::uint64_t Load() const { return __atomic_load_n(&words_[0], __ATOMIC_ACQUIRE); }
  std::uint64_t PublishedTxnid() const { return __atomic_load_n(&words_[1], __ATOMIC_ACQUIRE); }

 private:
  friend LONG Publish(MDB_env*, const HiveFolder&, Generation&, std::uint64_t, std::string*);
  void Raise(std::uint64_t txnid);

  std::uint64_t* words_ = nullptr;
};

// Publishes the committed state of `env` (its transaction `txnid`) into `folder` and raises the
// generation. The caller holds the hive's writer lock, so that no commit comes in between. A copy
// that fails the whole-file check (verify.h) is not published: ERROR_BADDB, and the readers keep
// the copy they have, rather than meet damage that they can do nothing about.
LONG Publish(MDB_env* env, const HiveFolder& folder, Generation& generation, std::uint64_t txnid,
             std::string* problem);

// A published copy, open for reading; closed when the last user lets go of it.
struct Snapshot {
  MDB_env* env = nullptr;
  MDB_dbi db = 0;
  std::uint64_t generation = 0;  // as loaded before the copy was opened: never newer than it
  std::uint32_t format = 0;
  MapBounds map;
  Snapshot() = default;
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  ~Snapshot();
};

// Opens the copy published in `folder`, checked as every hive file is and against its meta pages.
LONG OpenSnapshot(const HiveFolder& folder, std::uint64_t generation,
                  std::shared_ptr<Snapshot>* snapshot, std::string* problem);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_PUBLISHED_H_
