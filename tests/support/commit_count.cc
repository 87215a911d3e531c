/*
 * Takes a hive's version at construction and subtracts it from the current one to count commits.
 */
#include "tests/support/commit_count.h"

#include "platform/store/engine/hive.h"

namespace orvanta::testing {
namespace {

// Any root but HKEY_LOCAL_MACHINE counts as the user hive.
std::uint64_t Committed(HKEY root) {
  return store::Hive::Of(root == HKEY_LOCAL_MACHINE ? store::Root::kMachine : store::Root::kUser)
      .Version();
}

}  // namespace

CommitCount::CommitCount(HKEY root) : root_(root), start_(Committed(root)) {}

std::uint64_t CommitCount::made() const { return Committed(root_) - start_; }

}  // namespace orvanta::testing
