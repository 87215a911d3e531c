#include "tools/orvreg/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvreg {
namespace {

std::string Reason() { return std::strerror(errno); }

// Gives the open file `fd` the owner and mode of `replaced`. The owner first: a change of owner
// may clear the set-id bits that the mode then restores.
bool KeepOwnerAndMode(int fd, const struct stat& replaced, std::string* why) {
  struct stat made;
  if (fstat(fd, &made) != 0) {
    *why = Reason();
    return false;
  }
  if ((made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid) &&
      fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    *why = "cannot give the export the owner of the file it replaces (" + Reason() + ")";
    return false;
  }
  if (fchmod(fd, replaced.st_mode & 07777) != 0) {
    *why = "cannot give the export the mode of the file it replaces (" + Reason() + ")";
    return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteStandardOutput(const std::string& bytes, std::string* why) {
  std::fflush(stdout);
  if (WriteAll(STDOUT_FILENO, bytes)) return true;
  *why = Reason();
  return false;
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string* bytes,
                   std::string* why) {
  int fd = path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                       : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = Reason();
    return false;
  }
  bytes->clear();
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = Reason();
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
    if (bytes->size() > limit) {
      *why = "the file is larger than " + std::to_string(limit >> 20) + " MiB";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, Readers readers,
                 std::string* why) {
  const mode_t new_mode = readers == Readers::kOwner ? 0600 : 0666;
  // The file being replaced, when it is a regular one; a symbolic link there is replaced, not
  // followed, and so has nothing to hand on.
  struct stat replaced;
  bool keep = lstat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  // A file that hands on its mode is private while it is written; the mode is set before the
  // rename.
  std::string temporary = path + ".orvreg-" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keep ? 0600 : new_mode);
  if (fd < 0) {
    *why = Reason();
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  if (!ok) *why = Reason();
  if (ok && keep) ok = KeepOwnerAndMode(fd, replaced, why);
  if (ok && fsync(fd) != 0) {
    ok = false;
    *why = Reason();
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    *why = Reason();
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    *why = Reason();
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace orvreg
