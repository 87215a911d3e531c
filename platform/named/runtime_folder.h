// The folder that holds the lock files of the named objects: one per user, private to that user.
//
// It is "/tmp/orvanta-<effective uid>", chosen by the effective user alone: every process of a
// user (a desktop program, a cron job, a service) meets every other there, whatever its
// environment says. While a process has named objects open it holds the folder under a shared
// flock (see folder_hold.h), so that cleaners of /tmp which pass over locked folders leave the lock
// files alone. Deleting the folder by hand while programs use it breaks the arbitration.
#ifndef ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_
#define ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_

#include <string>

#include "orvanta/platform.h"

namespace orvanta::named {

// Where the folder is for the effective user of the moment (or where the test hook in testing.h
// put it).
std::string RuntimeFolderPath();

// Opens the folder (close-on-exec, read-only), creating it with mode 0700 if it is missing, and
// returns its descriptor. Returns -1 and sets *error when it cannot be made or is not safe: the
// folder must be a real directory (not a symbolic link), owned by the effective user, with mode
// exactly 0700, so that no other user can plant files in it or take them away. An unsafe folder
// is refused, never repaired, except that a folder this call has just made is given mode 0700
// whatever the umask.
int OpenRuntimeFolder(DWORD* error);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_
