// The folder that holds the lock files of the named objects: one per user, private to that user.
//
// It is "/tmp/orvanta-<effective uid>-<token>", where the token is a secret kept in the user's
// home (see folder_token.h), the home being the password database's for the effective user.
// Every process of a user therefore meets every other there, whatever its environment says, as
// long as they see the same home and the same /tmp. No other user can make the folder first, since
// they cannot know its name before it exists. They can see the name while it exists, but cannot
// take the folder away (/tmp is sticky) or change it (mode 0700); once it is gone (a reboot, a
// cleaner of /tmp), another user may make a folder of that name. A call that finds the name taken
// by another user picks a new token under an exclusive lock of the token file, so that every
// process of the user moves to the same new folder, and goes on there; the squatted folder is
// named as the thread's last problem (problem_text.h).
//
// A user without a home that can keep the token (none in the password database, missing, not
// the user's own, writable by others, or read-only) uses "/run/user/<uid>/orvanta" instead when
// /run/user/<uid> is the user's own with mode 0700 (the session manager's private folder, which
// no one else can write in); else the call fails.
//
// While a process has named objects open it holds the folder under a shared flock (see
// folder_hold.h), so that cleaners of /tmp which pass over locked folders leave the lock files
// alone. Deleting the folder by hand while programs use it breaks the arbitration.
#ifndef ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_
#define ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_

#include <string>

#include "orvanta/platform.h"

namespace orvanta::named {

// Opens the effective user's folder (close-on-exec, read-only), creating it with mode 0700 if it
// is missing, and returns its descriptor with its path in *path. The folder must be a real
// directory (not a symbolic link), owned by the effective user, with mode exactly 0700, so that
// no other user can plant files in it or take them away. An unsafe folder is refused, never
// repaired, except that a folder this call has just made is given mode 0700 whatever the umask;
// one of another user's is left for a new name, as above. Returns -1 and sets *error when there
// is no folder to use (ERROR_PATH_NOT_FOUND when something on the way is missing, mostly
// ERROR_ACCESS_DENIED else, see errors.h); the thread's last problem then says what and where.
int OpenRuntimeFolder(std::string* path, DWORD* error);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_RUNTIME_FOLDER_H_
