// Test hooks at the named-object seam: fault injection, and a runtime folder or places of the
// test's own.
// Not exported from the shared library.
#ifndef ORVANTA_PLATFORM_NAMED_TESTING_H_
#define ORVANTA_PLATFORM_NAMED_TESTING_H_

#include <string>

#include "orvanta/platform.h"

namespace orvanta::named {

// The operations that can be made to fail.
enum class Operation { kCreateMutex, kWait, kCreateEvent };
inline constexpr int kOperationCount = 3;

namespace testing {

// After `skip` more calls of `operation` that work as usual, the next `count` fail with `error`
// before doing anything: a create returns nullptr, a wait WAIT_FAILED.
void FailNext(Operation operation, DWORD error, int count = 1, int skip = 0);
// The next wait that takes its mutex returns WAIT_ABANDONED, as Windows tells the first waiter
// after an owner that ended without releasing it. ClearFaults takes it back.
void ReportNextWaitAbandoned();
void ClearFaults();

// From now on this process, and the children it forks, keep their lock files in `path` instead
// of the user's folder, with the same checks; an empty path gives the user's folder back. Call it
// while no other thread uses named objects.
void UseRuntimeFolder(const std::string& path);

// The places from which the user's runtime folder is found: the home that keeps the token, and
// the folders that stand for /tmp and /run/user.
struct UserPlaces {
  std::string home;  // empty: the password database's
  std::string temporary = "/tmp";
  std::string runtime = "/run/user";
};

// From now on this process, and the children it forks, find the user's runtime folder from
// `places` (unless UseRuntimeFolder put one in its place); UseUserPlaces({}) gives the user's own
// back. Call it while no other thread uses named objects.
void UseUserPlaces(const UserPlaces& places);

}  // namespace testing

// The fault armed for this call of `operation`, or 0; counts the call.
DWORD TakeFault(Operation operation);

// Whether this wait, which took its mutex, is to report it abandoned; consumes the request.
bool TakeAbandonedReport();

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_TESTING_H_
