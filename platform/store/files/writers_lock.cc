#include "platform/store/files/writers_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/files/flock.h"
#include "platform/store/contained/errors.h"

namespace orvanta::store {
namespace {

constexpr char kNewLockFile[] = "lock.mdb.new";
constexpr off_t kVouchBytes = 2 * sizeof(std::uint64_t);

// How long a replacement waits for a writer of an earlier version to finish its transaction. Its
// flock is on a file that everyone could open, so it may be held by someone who never lets go.
constexpr int kEarlierWriterWaitMs = 1000;

FileId Vouched(int writers_fd) {
  std::uint64_t words[2] = {0, 0};
  if (pread(writers_fd, words, kVouchBytes, 0) != kVouchBytes) return FileId{};
  return FileId{static_cast<dev_t>(words[0]), static_cast<ino_t>(words[1])};
}

bool Vouch(int writers_fd, FileId id) {
  std::uint64_t words[2] = {static_cast<std::uint64_t>(id.device),
                            static_cast<std::uint64_t>(id.inode)};
  return pwrite(writers_fd, words, kVouchBytes, 0) == kVouchBytes;
}

bool LockWithin(int fd, int milliseconds) {
  const timespec pause{0, 1000 * 1000};
  for (int waited = 0;; ++waited) {
    if (files::Flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK || waited >= milliseconds) return false;
    nanosleep(&pause, nullptr);
  }
}

// Makes lock.mdb.new, a lock file of LMDB's size with all its pages, and names it in writers.lock.
LONG MakeNewLockFile(const HiveFolder& folder, int writers_fd, FileId* id, std::string* problem) {
  unlinkat(folder.fd(), kNewLockFile, 0);  // left by a writer that died while making it
  files::Problem p;
  int fd = folder.OpenFile(kNewLockFile, O_RDWR | O_CREAT, OpenedBy::kWriters, &p);
  if (fd < 0) return Refused(p, problem);
  int error = posix_fallocate(fd, 0, kLockFileBytes);
  struct stat info;
  if (error == 0 && fstat(fd, &info) != 0) error = errno;
  close(fd);
  if (error == 0) {
    *id = IdOf(info);
    if (Vouch(writers_fd, *id)) return ERROR_SUCCESS;
    error = errno;
  }
  unlinkat(folder.fd(), kNewLockFile, 0);
  *problem = folder.path() + "/" + kLockFile + ": cannot make it: " + std::strerror(error);
  return TranslateError(error, Direction::kWrite);
}

}  // namespace

LONG OpenWritersLock(const HiveFolder& folder, int* fd, std::string* problem) {
  files::Problem p;
  *fd = folder.OpenFile(kWritersLockFile, O_RDWR | O_CREAT, OpenedBy::kWriters, &p);
  if (*fd < 0) return Refused(p, problem);
  if (!folder.OpenToOthers(*fd)) return ERROR_SUCCESS;
  close(*fd);
  *fd = -1;
  *problem = folder.path() + "/" + kWritersLockFile +
             ": may be opened by users who may not write the hive, who could stop its writers; "
             "give it back the mode of the hive's other files, or remove it while no program "
             "uses the hive";
  return ERROR_ACCESS_DENIED;
}

LONG PrepareLockFile(const HiveFolder& folder, int writers_fd, int data_fd, FileId* lock_id,
                     std::string* problem) {
  struct stat info;
  bool present = fstatat(folder.fd(), kLockFile, &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (present && S_ISREG(info.st_mode) && IdOf(info) == Vouched(writers_fd) &&
      !folder.OpenToOthers(info)) {
    *lock_id = IdOf(info);
    return ERROR_SUCCESS;
  }
  // What is not to be trusted is refused and left as it is, except a lock file that everyone may
  // write, which an earlier version left: that one is what replacing is for.
  if (present && !(S_ISREG(info.st_mode) && (info.st_mode & S_IWOTH) != 0)) {
    files::Problem p;
    int fd = folder.OpenFile(kLockFile, O_RDONLY, OpenedBy::kWriters, &p);
    if (fd < 0) return Refused(p, problem);
    close(fd);
  }
  if (LONG status = MakeNewLockFile(folder, writers_fd, lock_id, problem)) return status;
  // Renamed over the old one, so that no process ever finds the name missing. A writer of an
  // earlier version that is inside a transaction finishes it first; one that starts later finds
  // its lock file replaced and is refused.
  bool earlier_writer_out = LockWithin(data_fd, kEarlierWriterWaitMs);
  int error = renameat(folder.fd(), kNewLockFile, folder.fd(), kLockFile) == 0 ? 0 : errno;
  if (earlier_writer_out) files::Flock(data_fd, LOCK_UN);
  if (error == 0) return ERROR_SUCCESS;
  unlinkat(folder.fd(), kNewLockFile, 0);
  *problem = folder.path() + "/" + kLockFile + ": cannot replace it: " + std::strerror(error);
  return TranslateError(error, Direction::kWrite);
}

}  // namespace orvanta::store
