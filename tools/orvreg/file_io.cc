#include "tools/orvreg/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvreg {
namespace {

std::string Reason() { return std::strerror(errno); }

}  // namespace

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string* bytes,
                   std::string* why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* why) {
  std::string temporary = path + ".orvreg-" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *why = Reason();
    return false;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  if (!ok) *why = Reason();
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
