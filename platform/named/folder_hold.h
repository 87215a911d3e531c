// The process's hold on the runtime folder: while any named-object handle of the process is open,
// one descriptor of the folder is kept under a shared flock. Cleaners of /tmp such as
// systemd-tmpfiles pass over a folder that is locked, so they never take lock files away from
// under the processes that use them; every process of the user holds it shared at once.
#ifndef ORVANTA_PLATFORM_NAMED_FOLDER_HOLD_H_
#define ORVANTA_PLATFORM_NAMED_FOLDER_HOLD_H_

#include "orvanta/platform.h"

namespace orvanta::named {

// Counts one more open handle, given `folder`, a descriptor that OpenRuntimeFolder has just
// returned; the call takes it over (keeps it as the held one, or closes it). False with *error
// when the lock cannot be taken; the handle must then not be made.
bool HoldRuntimeFolder(int folder, DWORD* error);

// Counts one handle less; with the last one the folder is let go.
void ReleaseRuntimeFolder();

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_FOLDER_HOLD_H_
