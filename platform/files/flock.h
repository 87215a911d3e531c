// flock, tried again when a signal interrupts it.
#ifndef ORVANTA_PLATFORM_FILES_FLOCK_H_
#define ORVANTA_PLATFORM_FILES_FLOCK_H_

#include <errno.h>
#include <sys/file.h>

namespace orvanta::files {

inline int Flock(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace orvanta::files

#endif  // ORVANTA_PLATFORM_FILES_FLOCK_H_
