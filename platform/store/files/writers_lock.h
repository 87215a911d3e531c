// The locks that a hive's writers take, on files that nobody else can open.
//
// flock and fcntl read locks need only a descriptor that reads, so a file that someone can open is
// a file that someone can lock; and a descriptor opened while a file was readable outlives any
// later change of its mode. Writers therefore wait only on locks of files made afresh for them:
//
//   writers.lock  the writers' flock, held for each write transaction (with its publication) and
//                 while a writer opens the environment. Made with the live files' mode and never
//                 replaced: one that others may open is refused. Its first 16 bytes name the lock
//                 file that was made for the writers alone:
//                   u64 device, u64 inode of that lock.mdb (native byte order; zero: none yet)
//   lock.mdb      LMDB's lock file: its reader table, its fcntl locks, its writer mutex. One that
//                 writers.lock does not name (an earlier version's, which everyone could open, or
//                 one that someone else put there) is replaced by a new one before LMDB opens it.
//
// The data file itself is never locked: an earlier version left it readable by all.
//
// A process that opens the environment first initialises the new lock file from the data file's
// meta pages, the last transaction id included, and every later writer builds on that id. Opening
// under the writers' flock means that no commit can land meanwhile, so the lock file never starts
// from an older state than the last acknowledged commit.
#ifndef ORVANTA_PLATFORM_STORE_FILES_WRITERS_LOCK_H_
#define ORVANTA_PLATFORM_STORE_FILES_WRITERS_LOCK_H_

#include <string>

#include "orvanta/platform.h"
#include "platform/store/files/hive_files.h"

namespace orvanta::store {

// Opens writers.lock in `folder`, making it when missing. ERROR_ACCESS_DENIED, with `problem`
// saying so, when someone who may not write the hive could open it.
LONG OpenWritersLock(const HiveFolder& folder, int* fd, std::string* problem);

// With the writers' flock on `writers_fd` held: makes sure lock.mdb is the one that writers.lock
// names, with every page allocated (LMDB maps it and writes through the map: a page that the file
// system cannot supply would end the process in SIGBUS), replacing it when it is not. Writers of
// an earlier version lock the data file `data_fd` instead; a replacement waits a moment for the
// one that may be writing. `lock_id` is the lock file's identity. ERROR_DISK_FULL when the pages
// cannot be had.
LONG PrepareLockFile(const HiveFolder& folder, int writers_fd, int data_fd, FileId* lock_id,
                     std::string* problem);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_FILES_WRITERS_LOCK_H_
