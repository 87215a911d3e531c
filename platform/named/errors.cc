/*
 * Maps errno values and refused folder or file checks to the last-error codes that the named
 * objects report.
 */
#include "platform/named/errors.h"

#include <errno.h>

#include "platform/named/named_objects.h"

namespace orvanta::named {

DWORD ErrorFromErrno(int code) {
  switch (code) {
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOLCK:
      return ERROR_GEN_FAILURE;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

DWORD ErrorFromProblem(const files::Problem& problem) {
  // An error of 0 means that no system call failed, so there is no errno to translate.
  return problem.error != 0 ? ErrorFromErrno(problem.error) : ERROR_ACCESS_DENIED;
}

}  // namespace orvanta::named
