/*
 * Arms a hook that commits from a forked child partway through a read, then reports whether the
 * read got that far.
 */
#include "tests/support/commit_between.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace orvanta::testing {

void CommitElsewhere(const std::function<bool()>& commit) {
  EXPECT_EQ(RunInChild([&] { return commit() ? 0 : 1; }), 0) << "the other process's commit failed";
}

bool CommittedBefore(store::Operation operation, int nth, const std::function<bool()>& commit,
                     const std::function<void()>& read) {
  bool committed = false;
  store::testing::BeforeCall(operation, nth, [&] {
    committed = true;
    CommitElsewhere(commit);
  });
  read();
  // Removes a hook the read never reached, before it can fire in later calls.
  store::testing::ClearFaults();
  return committed;
}

}  // namespace orvanta::testing
