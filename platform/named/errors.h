// The last-error codes of the named objects for what the system or the folder checks reported.
#ifndef ORVANTA_PLATFORM_NAMED_ERRORS_H_
#define ORVANTA_PLATFORM_NAMED_ERRORS_H_

#include "orvanta/platform.h"
#include "platform/files/trusted.h"

namespace orvanta::named {

// The code for a failed system call's errno: out of descriptors, memory or locks, a folder that is
// missing; anything else (no permission, a symbolic link) is ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int code);

// The code for a folder or file that files::OpenFolder or files::OpenFile refused: the failed
// call's errno when there was one, else ERROR_ACCESS_DENIED (it is not safe to use).
DWORD ErrorFromProblem(const files::Problem& problem);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_ERRORS_H_
