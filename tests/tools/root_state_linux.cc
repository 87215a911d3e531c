/*
 * Answers with the machine hive's version for HKEY_LOCAL_MACHINE, otherwise the user hive's.
 */
#include "platform/store/engine/hive.h"
#include "tests/tools/root_state.h"

namespace orvanta::testing {

std::uint64_t RootState(HKEY root) {
  return store::Hive::Of(root == HKEY_LOCAL_MACHINE ? store::Root::kMachine : store::Root::kUser)
      .Version();
}

}  // namespace orvanta::testing
