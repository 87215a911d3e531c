// The callers' lock on Linux: a recursive pthread mutex that the library's load makes ready.
#include <errno.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <thread>

#include "orvanta/regkey.h"
#include "tests/support/child_process.h"

namespace orvanta::testing {
namespace {

// The callers' lock is recursive and usable before any other call of the library.
TEST(CriticalSectionTest, IsReadyFromTheStartAndRecursive) {
  int result = RunInChild([] {
    alarm(10);  // a lock that is not recursive would hang at the second enter
    auto taken_elsewhere = [] {
      int status = 0;
      std::thread other([&status] {
        status = pthread_mutex_trylock(&gCritSection.native);
        if (status == 0) pthread_mutex_unlock(&gCritSection.native);
      });
      other.join();
      return status == EBUSY;
    };
    if (taken_elsewhere()) return 1;
    EnterCriticalSection(&gCritSection);
    EnterCriticalSection(&gCritSection);
    if (!taken_elsewhere()) return 2;
    LeaveCriticalSection(&gCritSection);
    if (!taken_elsewhere()) return 3;  // still held once
    LeaveCriticalSection(&gCritSection);
    if (taken_elsewhere()) return 4;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace orvanta::testing
