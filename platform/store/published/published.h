// The machine hive as the users who may not write it read it: published copies.
//
// LMDB's readers and writers share state in the lock file (the last transaction id, the reader
// table, the writer mutex), so a user who may write the lock file can make other processes see an
// older state of the hive and the next writer lose the last change. Nobody who may not write the
// hive may therefore write its lock file, and those users never use the live environment at all.
// They read the copies that the writers publish after each commit (publisher.h), told by the
// published page which copy is current and whether it stayed whole while they read it
// (published_page.h).
//
// Each copy is opened once per process with MDB_RDONLY | MDB_NOLOCK and stays open: a writer
// rewrites a copy in place, so moving to the other copy after a commit costs a transaction begun
// on an environment already open, and no map of a new file.
#ifndef ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHED_H_
#define ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHED_H_

#include <lmdb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/published/published_page.h"

namespace orvanta::store {

// A published copy, open for reading; closed when the last user lets go of it.
struct PublishedCopy {
  MDB_env* env = nullptr;
  MDB_dbi db = 0;
  int copy = 0;
  std::uint64_t inode = 0;     // of the file opened
  const char* begin = nullptr;  // of its map, or null when that cannot be told
  std::uint64_t map_bytes = 0;
  PublishedCopy() = default;
  PublishedCopy(const PublishedCopy&) = delete;
  PublishedCopy& operator=(const PublishedCopy&) = delete;
  ~PublishedCopy();
};

// Opens copy `copy` in `folder`, checked as every hive file is and against its meta pages. The
// caller tells by the published page whether the copy stayed whole meanwhile: an opening that
// failed or succeeded on a copy being rewritten counts for nothing.
LONG OpenPublishedCopy(const HiveFolder& folder, int copy, std::shared_ptr<PublishedCopy>* opened,
                       std::string* problem);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHED_H_
