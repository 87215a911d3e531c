// A commit of another process that comes between two calls of a read, at a chosen call.
#ifndef ORVANTA_TESTS_SUPPORT_COMMIT_BETWEEN_H_
#define ORVANTA_TESTS_SUPPORT_COMMIT_BETWEEN_H_

#include <functional>

#include "platform/store/hooks/testing.h"

namespace orvanta::testing {

// Runs `commit` in a child process and fails the test when it gives false.
void CommitElsewhere(const std::function<bool()>& commit);

// Runs `read` with `commit` made elsewhere just before the read's `nth` call of `operation`, and
// tells whether that call came (a read of fewer calls saw no commit). Nothing stays armed after.
bool CommittedBefore(store::Operation operation, int nth, const std::function<bool()>& commit,
                     const std::function<void()>& read);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_COMMIT_BETWEEN_H_
