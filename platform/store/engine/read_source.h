// Where a hive's reads come from: the live environment's transactions (live_reads.h), or the
// machine hive's published copies for a user who may not write it (published_reads.h). The hive
// picks one when it opens and reads through it the same way, whichever it is.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_READ_SOURCE_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_READ_SOURCE_H_

#include <lmdb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "orvanta/platform.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/published/published.h"
#include "platform/store/tx/tx.h"

namespace orvanta::store {

// One read: its transaction, and what the source needs to end it.
struct ReadLease {
  MDB_txn* txn = nullptr;
  MDB_dbi db = 0;
  TxContext context;
  // A published copy's: the sequence the read began at, the copy it reads, and whether its
  // transaction is one of its own (a call of this thread was reading already), which `pin` keeps
  // the copy open for.
  std::uint64_t begun = 0;
  int copy = 0;
  bool own = false;
  std::shared_ptr<PublishedCopy> pin;
};

// Where a source tells why a read failed: the hive's problem text, guarded by the hive's lock
// (which also guards the hive's opening and the published copies open).
struct HiveProblem {
  std::mutex& lock;
  std::string& text;
  const HiveFolder& folder;

  // With `lock` held.
  LONG Set(std::string problem, LONG status) const {
    text = std::move(problem);
    return status;
  }
};

class ReadSource {
 public:
  virtual ~ReadSource() = default;

  // Begins `lease` on the latest state. ERROR_FILE_NOT_FOUND: nothing to read yet.
  virtual LONG Begin(ReadLease* lease) = 0;

  // Ends `lease`: its transaction is kept for reuse, or aborted when LMDB failed in it (on a
  // damaged page). Whether what it read is what the hive held: always, but for a published copy
  // that a writer started to rewrite meanwhile, which may have handed out anything.
  virtual bool End(ReadLease* lease) = 0;

  // Names the latest state; while it stays the same, nothing changed.
  virtual std::uint64_t Version() = 0;

  // The file that reads read now, for a problem text; with the hive's lock held.
  virtual const char* File() const = 0;
};

// What the sources ask of the process's hives, whose registry hive.cc keeps.
// The serial of the environment that the process's hive of `root` has open; 0 while none is.
std::uint64_t SerialInUse(Root root);
// Keeps `object`, of an environment inherited through fork, reachable and untouched.
void KeepUntouched(const void* object);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_READ_SOURCE_H_
