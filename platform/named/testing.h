// Fault injection at the named-object seam, for the library's tests. Not exported from the shared
// library.
#ifndef ORVANTA_PLATFORM_NAMED_TESTING_H_
#define ORVANTA_PLATFORM_NAMED_TESTING_H_

#include "orvanta/platform.h"

namespace orvanta::named {

// The operations that can be made to fail.
enum class Operation { kCreateMutex, kWait, kCreateEvent };
inline constexpr int kOperationCount = 3;

namespace testing {

// After `skip` more calls of `operation` that work as usual, the next `count` fail with `error`
// before doing anything: a create returns nullptr, a wait WAIT_FAILED.
void FailNext(Operation operation, DWORD error, int count = 1, int skip = 0);
void ClearFaults();

}  // namespace testing

// The fault armed for this call of `operation`, or 0; counts the call.
DWORD TakeFault(Operation operation);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_TESTING_H_
