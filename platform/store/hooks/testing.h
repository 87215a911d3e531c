// Hooks for the library's tests: the counts of open handles and of calls, fault injection at the
// registry seam, and a small map for filling a hive. Not exported from the shared library.
#ifndef ORVANTA_PLATFORM_STORE_HOOKS_TESTING_H_
#define ORVANTA_PLATFORM_STORE_HOOKS_TESTING_H_

#include <cstddef>
#include <functional>

#include "orvanta/platform.h"

namespace orvanta::store {

// The nine registry operations, for naming one in a fault.
enum class Operation {
  kOpenKey,
  kCreateKey,
  kCloseKey,
  kQueryValue,
  kSetValue,
  kEnumKey,
  kEnumValue,
  kDeleteValue,
  kDeleteKey,
};
inline constexpr int kOperationCount = 9;

namespace testing {

// Handles that an open or create returned and no close has ended.
std::size_t OpenHandleCount();

// Calls of the nine registry operations that this thread has made so far, refused ones included:
// how much work at the seam a piece of library code costs. A change that a set of changes makes
// (platform/registry_changes.h) counts, and takes the faults, of the operations that make it on
// Windows: a key made, a tree removed (kDeleteKey), a value set (kCreateKey, then kSetValue) or
// removed; a fault abandons the whole set.
std::size_t OperationCount();

// The next `count` calls of `operation` fail with `error` before doing anything (a close that the
// store refuses keeps its handle open).
void FailNext(Operation operation, LONG error, int count = 1);
// Disarms every fault, and the action due before a call (BeforeCall).
void ClearFaults();

// Runs `action` once, just before the `nth` call of `operation` from now on (1: the next one) does
// anything, and before a fault armed for it: a commit of another writer that comes between two
// calls of a reader. The action may arm the next one.
void BeforeCall(Operation operation, int nth, std::function<void()> action);

// The map size of hives opened from now on (normally 1 GiB); a small one makes a full hive.
void SetMapSize(std::size_t bytes);

// Turns this process's kept answers on or off (answer_keeping.h), whatever ORVANTA_KEEP_ANSWERS
// says.
void KeepAnswers(bool keep);

}  // namespace testing

// The fault armed for `operation`, or ERROR_SUCCESS; consumes one armed failure. Every operation
// calls it first, so it also counts the calls and runs the action due before it.
LONG TakeFault(Operation operation);

std::size_t MapSize();

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_HOOKS_TESTING_H_
