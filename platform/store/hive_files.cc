#include "platform/store/hive_files.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/store/errors.h"

namespace orvanta::store {
namespace {

constexpr char kNewLockFile[] = "lock.mdb.new";

bool CanAccess(int folder, const char* name, int mode) {
  return faccessat(folder, name, mode, AT_EACCESS) == 0;
}

// Gives a lock file its pages: a new (empty) one its full size, an existing one the pages it
// already has (never a new size: processes using it have mapped exactly that much).
int Allocate(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  return posix_fallocate(fd, 0, info.st_size == 0 ? kLockFileBytes : info.st_size);
}

}  // namespace

FileId IdOf(const struct stat& info) { return FileId{info.st_dev, info.st_ino}; }

LONG Refused(const files::Problem& p, std::string* problem) {
  *problem = p.text;
  return p.error == 0 ? ERROR_ACCESS_DENIED : TranslateError(p.error, Direction::kRead);
}

HiveFolder::~HiveFolder() {
  if (fd_ >= 0) close(fd_);
}

LONG HiveFolder::Open(const HiveLocation& location, bool create, std::string* problem) {
  path_ = location.folder;
  shared_ = location.shared;
  files::TrustRule rule;
  rule.root_may_own = shared_;
  rule.caller_may_own = true;
  // An installer gives the machine hive's writers a group by making the folder group-writable.
  // Only the folder's trusted owner can have done so; the check on the descriptor confirms it.
  struct stat seen;
  if (shared_ && lstat(path_.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode) &&
      (seen.st_mode & S_IWGRP) != 0) {
    rule.writer_group = seen.st_gid;
  }
  mode_t mode = shared_ ? 0755 : 0700;
  files::Problem p;
  fd_ = files::OpenFolder(path_, rule, create, mode, mode, &p);
  if (fd_ < 0) {
    if (p.error == ENOENT || p.error == ENOTDIR) return ERROR_FILE_NOT_FOUND;
    return Refused(p, problem);
  }
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    *problem = path_ + ": cannot examine the folder: " + std::strerror(errno);
    return ERROR_ACCESS_DENIED;
  }
  id_ = IdOf(info);
  if (shared_ && (info.st_mode & S_IWGRP) != 0) writer_group_ = info.st_gid;
  return ERROR_SUCCESS;
}

bool HiveFolder::Has(const char* name) const {
  struct stat info;
  return fstatat(fd_, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool HiveFolder::MayWrite() const {
  // The machine hive's writers also publish its copy for readers, which takes the folder.
  bool folder = CanAccess(fd_, ".", W_OK | X_OK);
  if (!Has(kDataFile)) return folder;
  if (shared_ && !folder) return false;
  if (!CanAccess(fd_, kDataFile, R_OK | W_OK)) return false;
  return Has(kLockFile) ? CanAccess(fd_, kLockFile, R_OK | W_OK) : folder;
}

files::TrustRule HiveFolder::FileRule() const {
  files::TrustRule rule;
  rule.root_may_own = shared_;
  rule.caller_may_own = true;
  rule.writer_group = writer_group_;
  rule.writer_group_may_own = true;
  return rule;
}

mode_t HiveFolder::FileMode(bool writers_only) const {
  if (!shared_) return 0600;
  return writers_only && writer_group_ != files::kNoGroup ? 0664 : 0644;
}

int HiveFolder::OpenFile(const char* name, int flags, bool writers_only, files::Problem* problem,
                         bool* created) const {
  return files::OpenFile(fd_, path_, name, flags, FileMode(writers_only), FileRule(), problem,
                         created);
}

bool HiveFolder::StillLeadsTo(std::initializer_list<Named> files) const {
  struct stat info;
  if (lstat(path_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || IdOf(info) != id_) {
    return false;
  }
  for (const Named& file : files) {
    if (fstatat(fd_, file.name, &info, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(info) != file.id) {
      return false;
    }
  }
  return true;
}

namespace {

// Opens `name` in the folder, making it when missing, and gives it its pages; a file this call
// made is removed again when its pages cannot be had.
LONG OpenAllocated(const HiveFolder& folder, const char* name, std::string* problem) {
  files::Problem p;
  bool created = false;
  int fd = folder.OpenFile(name, O_RDWR | O_CREAT, true, &p, &created);
  if (fd < 0) return Refused(p, problem);
  int error = Allocate(fd);
  close(fd);
  if (error == 0) return ERROR_SUCCESS;
  if (created) unlinkat(folder.fd(), name, 0);
  *problem = folder.path() + "/" + name + ": cannot allocate it: " + std::strerror(error);
  return TranslateError(error, Direction::kWrite);
}

}  // namespace

LONG PrepareLockFile(const HiveFolder& folder, std::string* problem) {
  struct stat info;
  if (fstatat(folder.fd(), kLockFile, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
      (info.st_mode & S_IWOTH) == 0) {
    return OpenAllocated(folder, kLockFile, problem);
  }
  // Made anew beside it and renamed over it, so that no process ever finds the name missing.
  unlinkat(folder.fd(), kNewLockFile, 0);
  if (LONG status = OpenAllocated(folder, kNewLockFile, problem)) return status;
  if (renameat(folder.fd(), kNewLockFile, folder.fd(), kLockFile) == 0) return ERROR_SUCCESS;
  int error = errno;
  unlinkat(folder.fd(), kNewLockFile, 0);
  *problem = folder.path() + "/" + kLockFile + ": cannot replace it: " + std::strerror(error);
  return TranslateError(error, Direction::kWrite);
}

const char* MappingOf(FileId id) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return nullptr;
  const char* found = nullptr;
  char line[512];
  while (found == nullptr && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0, end = 0, offset = 0, inode = 0;
    unsigned major_id = 0, minor_id = 0;
    char perms[8];
    if (std::sscanf(line, "%lx-%lx %7s %lx %x:%x %lu", &start, &end, perms, &offset, &major_id,
                    &minor_id, &inode) == 7 &&
        offset == 0 && inode == id.inode && major_id == major(id.device) &&
        minor_id == minor(id.device)) {
      found = reinterpret_cast<const char*>(start);
    }
  }
  std::fclose(maps);
  return found;
}

std::string PathOfDescriptor(int fd, const std::string& path) {
  static const bool have_proc = access("/proc/self/fd", X_OK) == 0;
  return have_proc ? "/proc/self/fd/" + std::to_string(fd) : path;
}

}  // namespace orvanta::store
