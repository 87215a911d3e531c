// Opening a hive's live LMDB environment, in named steps. Each step fills its part of a
// LiveOpening and returns ERROR_SUCCESS, or the error with `problem` saying what went wrong (no
// problem text for ERROR_FILE_NOT_FOUND: no hive yet). Whatever the hive does not take over is let
// go when the LiveOpening ends.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_LIVE_OPENING_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_LIVE_OPENING_H_

#include <lmdb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/published/publisher.h"

namespace orvanta::store {

struct LiveOpening {
  std::unique_ptr<HiveFolder> folder;
  bool writable = false;
  int data_fd = -1;     // the data file
  int writers_fd = -1;  // writers: writers.lock, flocked until the opening ends (writers_lock.h)
  bool locked = false;
  MDB_env* env = nullptr;
  MDB_dbi db = 0;
  std::unique_ptr<Publisher> publisher;  // machine-hive writers: the readers' copies
  std::uint32_t format = 0;
  std::uint64_t txnid = 0;  // the transaction the format was read in
  FileId data_id;
  FileId lock_id;
  std::string problem;

  LiveOpening() = default;
  LiveOpening(const LiveOpening&) = delete;
  LiveOpening& operator=(const LiveOpening&) = delete;
  ~LiveOpening();
};

// The data file, opened through the checked folder (made empty with `create`) and checked against
// its meta pages. An empty file is a hive whose writer has not laid it out: ERROR_FILE_NOT_FOUND
// unless `create`.
LONG OpenDataFile(LiveOpening& o, bool create);

// Writers: the writers' flock taken for the rest of the opening, the live files brought to the
// writers' modes, the lock file made for the writers alone (writers_lock.h) and, for the machine
// hive, the published page mapped for writing. Readers of their own hive: the lock file checked.
LONG PrepareSideFiles(LiveOpening& o);

// LMDB opens the checked folder through its descriptor, so it opens exactly the files that were
// checked; the files it holds are noted, and the reader slots of dead processes freed.
LONG OpenEnvironment(LiveOpening& o, std::size_t map_size, unsigned max_readers);

// The format, read in a read transaction: opening never waits for a writer.
LONG ReadFormatAtOpen(LiveOpening& o);

// Writers: lengthens the data file to the last page in use when it is shorter, durably. A commit
// may take pages and let them go again, which LMDB then never writes, and leave the file ending
// before them; a file that covers them is one whose length every check can hold to.
LONG CoverPagesInUse(MDB_env* env, int data_fd);

// A writer that finds the readers' copy behind the hive (nothing published yet, or a writer that
// died between its commit and its publication, or in it) publishes it. No other thread of this
// process can write before the hive is open; other processes are kept out by the writers' flock.
LONG PublishIfBehind(LiveOpening& o);

// Lets go of the writers' flock and hands writers.lock over: the opening is complete.
int EndOpening(LiveOpening& o);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_LIVE_OPENING_H_
