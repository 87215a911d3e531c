// The folder that holds the lock files of the named objects: one per user, private to that user.
#ifndef ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_
#define ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_

#include <string>

#include "orvanta/platform.h"

namespace orvanta::named {

// Where the folder is: "$XDG_RUNTIME_DIR/orvanta" when XDG_RUNTIME_DIR is an absolute path, else
// "/tmp/orvanta-<effective uid>". The environment is read on the first call of the process and the
// answer kept, so a program (or a test) may set XDG_RUNTIME_DIR before its first arbitration call.
const std::string& RuntimeFolderPath();

// Opens the folder (close-on-exec, read-only), creating it with mode 0700 if it is missing, and
// returns its descriptor. Returns -1 and sets *error when it cannot be made or is not safe: the
// folder must be a real directory (not a symbolic link), owned by the effective user, with mode
// exactly 0700, so that no other user can plant files in it or take them away. An unsafe folder
// is refused, never repaired, except that a folder this call has just made is given mode 0700
// whatever the umask.
int OpenRuntimeFolder(DWORD* error);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_
