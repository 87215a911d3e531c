/*
 * Looks up the effective user's password entry through the reentrant getpwuid_r and turns a failed
 * lookup into an empty string.
 */
#include "platform/named/user_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace orvanta::named {

std::string UserHome() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system suggests no size; 1024 is then only a start.
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  struct passwd entry;
  struct passwd* found = nullptr;
  int error;
  // An entry longer than the suggested size needs a larger buffer.
  while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  // A missing entry is reported as error 0 with `found` null, so both are tested.
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::string();
  }
  // pw_dir points into `buffer`, so the returned string copies it before the buffer is freed.
  return found->pw_dir;
}

}  // namespace orvanta::named
