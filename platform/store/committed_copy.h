// The copy of a hive's committed state that its writer publishes for readers who may not write it.
#ifndef ORVANTA_PLATFORM_STORE_COMMITTED_COPY_H_
#define ORVANTA_PLATFORM_STORE_COMMITTED_COPY_H_

#include <lmdb.h>

namespace orvanta::store {

// Writes the committed state of `env` into the empty file open as `fd`; 0 or an error number. The
// caller holds the hive's writers' flock, so that no commit lands meanwhile. Where the file system
// shares extents between files (XFS, btrfs), the data file is cloned whole: the copy costs its
// metadata, not its size, and the clone holds the data file's meta pages, the newest of which is
// the last commit. Elsewhere (ext4) LMDB copies the file page for page.
int CopyCommitted(MDB_env* env, int fd);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_COMMITTED_COPY_H_
