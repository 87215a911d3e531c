// Whether a command wrote to a root at all, even what the root held already.
#ifndef ORVANTA_TESTS_TOOLS_ROOT_STATE_H_
#define ORVANTA_TESTS_TOOLS_ROOT_STATE_H_

#include <cstdint>

#include "orvanta/platform.h"

namespace orvanta::testing {

// Moves with every write to `root`: on Linux the hive's committed state (each write transaction
// moves it), on Windows the latest last-write time of the keys below the root.
std::uint64_t RootState(HKEY root);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_TOOLS_ROOT_STATE_H_
