#include "platform/store/files/hive_files.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/store/contained/errors.h"

namespace orvanta::store {
namespace {

bool CanAccess(int folder, const char* name, int mode) {
  return faccessat(folder, name, mode, AT_EACCESS) == 0;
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
    if (!create && (p.error == ENOENT || p.error == ENOTDIR)) return ERROR_FILE_NOT_FOUND;
    // A folder that cannot be made is refused, with why: no hive can be kept there.
    if (create && (p.error == ENOENT || p.error == ENOTDIR)) {
      *problem = p.text;
      return ERROR_ACCESS_DENIED;
    }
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
  for (const char* name : {kDataFile, kLockFile, kWritersLockFile}) {
    if (Has(name) ? !CanAccess(fd_, name, R_OK | W_OK) : !folder) return false;
  }
  return true;
}

files::TrustRule HiveFolder::FileRule() const {
  files::TrustRule rule;
  rule.root_may_own = shared_;
  rule.caller_may_own = true;
  rule.writer_group = writer_group_;
  rule.writer_group_may_own = true;
  return rule;
}

mode_t HiveFolder::FileMode(OpenedBy by) const {
  if (!shared_) return 0600;
  bool group = writer_group_ != files::kNoGroup;
  switch (by) {
    case OpenedBy::kWriters:
      return group ? 0660 : 0600;
    case OpenedBy::kAll:
      break;
  }
  return group ? 0664 : 0644;
}

int HiveFolder::OpenFile(const char* name, int flags, OpenedBy by, files::Problem* problem,
                         bool* created) const {
  return files::OpenFile(fd_, path_, name, flags | O_NONBLOCK, FileMode(by), FileRule(), problem,
                         created);
}

bool HiveFolder::OpenToOthers(int fd) const {
  struct stat info;
  return fstat(fd, &info) != 0 || OpenToOthers(info);
}

bool HiveFolder::OpenToOthers(const struct stat& info) const {
  if ((info.st_mode & 07777 & ~FileMode(OpenedBy::kWriters)) != 0) return true;
  // Group permissions are the writers' only when the group is theirs.
  return (info.st_mode & 0070) != 0 && (writer_group_ == files::kNoGroup ||
                                         info.st_gid != writer_group_);
}

void HiveFolder::RestrictToWriters(int fd) const {
  // Best effort: only the owner (or root) may change a mode, and a file left as it was is open
  // to reading, not to writing; nothing that writers lock stays open to others (writers_lock.h).
  struct stat info;
  if (!shared_ && fstat(fd_, &info) == 0 && (info.st_mode & 0077) != 0) fchmod(fd_, 0700);
  if (OpenToOthers(fd)) fchmod(fd, FileMode(OpenedBy::kWriters));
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
