#include "platform/named/runtime_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/named/named_objects.h"

namespace orvanta::named {
namespace {

std::string ChooseRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/orvanta";
  char folder[32];
  std::snprintf(folder, sizeof folder, "/tmp/orvanta-%u", static_cast<unsigned>(geteuid()));
  return folder;
}

DWORD ErrorFromErrno(int code) {
  switch (code) {
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      return ERROR_ACCESS_DENIED;  // a symbolic link (ELOOP), no permission, and the rest
  }
}

}  // namespace

const std::string& RuntimeFolderPath() {
  static const std::string path = ChooseRuntimeFolder();
  return path;
}

int OpenRuntimeFolder(DWORD* error) {
  const std::string& path = RuntimeFolderPath();
  bool made = mkdir(path.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) {
    *error = ErrorFromErrno(errno);
    return -1;
  }
  // O_NOFOLLOW refuses a symbolic link in the last place; the checks then run on the descriptor
  // that every later open goes through, so the folder cannot be swapped after it was checked.
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    *error = ErrorFromErrno(errno);
    return -1;
  }
  struct stat info;
  if (fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    close(folder);
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  if ((info.st_mode & 07777) != 0700) {
    if (!made || fchmod(folder, 0700) != 0) {
      close(folder);
      *error = ERROR_ACCESS_DENIED;
      return -1;
    }
  }
  return folder;
}

}  // namespace orvanta::named
