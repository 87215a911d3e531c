#include "platform/files/trusted.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvanta::files {
namespace {

bool Refuse(Problem* problem, const std::string& path, const std::string& why, int error = 0) {
  problem->error = error;
  problem->text = path + ": " + why;
  return false;
}

int FailWithErrno(Problem* problem, const std::string& path, const char* what) {
  // Saved first, because building the text below may change errno.
  int error = errno;
  Refuse(problem, path, std::string(what) + ": " + std::strerror(error), error);
  return -1;
}

// Makes the missing folders above `path`, each with `mode`. Returns the first that could not be
// made, with why, or empty: that is the cause when the folder itself then cannot be made.
std::string MakeParents(const std::string& path, mode_t mode) {
  std::string failed;
  for (std::size_t cut = path.find('/', 1); cut != std::string::npos;
       cut = path.find('/', cut + 1)) {
    std::string parent = path.substr(0, cut);
    if (mkdir(parent.c_str(), mode) != 0 && errno != EEXIST && failed.empty()) {
      failed = parent + ": " + std::strerror(errno);
    }
  }
  return failed;
}

bool OwnerAllowed(const struct stat& info, const TrustRule& rule) {
  if (rule.root_may_own && info.st_uid == 0) return true;
  if (rule.caller_may_own && info.st_uid == geteuid()) return true;
  // This ground goes by the file's group, not its uid; an unset writer_group matches nothing.
  return rule.writer_group_may_own && rule.writer_group != kNoGroup &&
         info.st_gid == rule.writer_group;
}

// Checks the folder or file open as `fd` against `rule`, and returns `fd`; closes it and returns
// -1 when it fails. One that this process has just `made` is its own whatever the umask left of its
// mode, and a file made for a writers' group belongs to that group, whichever member made it:
// only then is anything repaired.
int Checked(int fd, bool directory, bool made, mode_t mode, const TrustRule& rule,
            const std::string& path, Problem* problem) {
  struct stat info;
  bool ok = fstat(fd, &info) == 0;
  if (!ok) FailWithErrno(problem, path, "cannot examine");
  if (ok && made && rule.writer_group_may_own && rule.writer_group != kNoGroup &&
      info.st_gid != rule.writer_group) {
    // A uid of -1 leaves the owner as it is. The group in `info` is then updated by hand, so that
    // MeetsRule judges the new state without a second fstat.
    ok = fchown(fd, static_cast<uid_t>(-1), rule.writer_group) == 0;
    if (!ok) FailWithErrno(problem, path, "cannot give it to the writers' group");
    info.st_gid = rule.writer_group;
  }
  // The umask can only take bits away at creation: 0660 under umask 022 arrives as 0640, and
  // fchmod puts the group's write bit back.
  if (ok && made && (info.st_mode & 07777) != mode) {
    ok = fchmod(fd, mode) == 0;
    if (!ok) FailWithErrno(problem, path, "cannot set its mode");
    info.st_mode = (info.st_mode & ~mode_t{07777}) | mode;
  }
  if (ok) ok = MeetsRule(info, directory, rule, path, problem);
  if (ok) return fd;
  close(fd);
  return -1;
}

// Opens folder `name` relative to `at` (a folder's descriptor or AT_FDCWD), made first with
// `create`, and checks it; `path` names it in messages.
int OpenFolderAt(int at, const char* name, const std::string& path, const TrustRule& rule,
                 bool create, mode_t mode, Problem* problem) {
  bool made = false;
  if (create) {
    made = mkdirat(at, name, mode) == 0;
    if (!made && errno != EEXIST) return FailWithErrno(problem, path, "cannot create the folder");
  }
  int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      struct stat info;
      if (fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        Refuse(problem, path, "is a symbolic link");
        return -1;
      }
    }
    return FailWithErrno(problem, path, "cannot open the folder");
  }
  return Checked(fd, true, made, mode, rule, path, problem);
}

}  // namespace

bool MeetsRule(const struct stat& info, bool directory, const TrustRule& rule,
               const std::string& path, Problem* problem) {
  if (S_ISLNK(info.st_mode)) return Refuse(problem, path, "is a symbolic link");
  if (directory && !S_ISDIR(info.st_mode)) return Refuse(problem, path, "is not a folder");
  if (!directory && !S_ISREG(info.st_mode)) return Refuse(problem, path, "is not a regular file");
  if (!OwnerAllowed(info, rule)) {
    char owner[64];
    std::snprintf(owner, sizeof owner, "owned by another user (uid %u)",
                  static_cast<unsigned>(info.st_uid));
    return Refuse(problem, path, owner);
  }
  mode_t bits = info.st_mode & 07777;
  // A match does not end the checks: with an exact_mode of 0770 the folder must still belong to
  // writer_group to pass the group test below.
  if (rule.exact_mode != 0 && bits != rule.exact_mode) {
    char mode[64];
    std::snprintf(mode, sizeof mode, "has mode %04o, not %04o", static_cast<unsigned>(bits),
                  static_cast<unsigned>(rule.exact_mode));
    return Refuse(problem, path, mode);
  }
  if ((bits & S_IWOTH) != 0) return Refuse(problem, path, "is writable by other users");
  if ((bits & S_IWGRP) != 0 &&
      (rule.writer_group == kNoGroup || info.st_gid != rule.writer_group)) {
    return Refuse(problem, path, "is writable by its group");
  }
  // Clears what an earlier call may have left in a reused Problem.
  problem->error = 0;
  problem->text.clear();
  return true;
}

int OpenFolder(const std::string& path, const TrustRule& rule, bool create, mode_t mode,
               mode_t parent_mode, Problem* problem) {
  std::string parents = create ? MakeParents(path, parent_mode) : std::string();
  int fd = OpenFolderAt(AT_FDCWD, path.c_str(), path, rule, create, mode, problem);
  if (fd < 0 && problem->error == ENOENT && !parents.empty()) {
    problem->text = path + ": cannot create the folder: " + parents;
  }
  return fd;
}

int OpenSubfolder(int parent, const std::string& parent_path, const char* name,
                  const TrustRule& rule, bool create, mode_t mode, Problem* problem) {
  return OpenFolderAt(parent, name, parent_path + "/" + name, rule, create, mode, problem);
}

int OpenFile(int folder, const std::string& folder_path, const char* name, int flags, mode_t mode,
             const TrustRule& rule, Problem* problem, bool* created) {
  std::string path = folder_path + "/" + name;
  bool made = false;
  int fd = -1;
  if ((flags & O_CREAT) != 0) {
    // Made with O_EXCL, so that "made by this call" is certain; an existing file is opened as is.
    fd = openat(folder, name, (flags | O_EXCL | O_NOFOLLOW | O_CLOEXEC) & ~O_TRUNC, mode);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
      // `made` stays false here, so Checked judges the existing file's group and mode without
      // changing them.
      fd = openat(folder, name, (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_CLOEXEC);
    }
  } else {
    fd = openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    if (errno == ELOOP) {
      Refuse(problem, path, "is a symbolic link");
      return -1;
    }
    return FailWithErrno(problem, path, "cannot open");
  }
  // Set before the check, so it is true even when a file just made is then refused; a failed open
  // leaves it untouched.
  if (created != nullptr) *created = made;
  return Checked(fd, false, made, mode, rule, path, problem);
}

}  // namespace orvanta::files
