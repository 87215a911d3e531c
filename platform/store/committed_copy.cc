#include "platform/store/committed_copy.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orvanta::store {

int CopyCommitted(MDB_env* env, int fd) {
  int data = -1;
  // A clone is all or nothing: when it is refused (no shared extents here, another file system),
  // the file is still empty for LMDB's copy.
  if (mdb_env_get_fd(env, &data) == 0 && ioctl(fd, FICLONE, data) == 0) return 0;
  return mdb_env_copyfd2(env, fd, 0);
}

}  // namespace orvanta::store
