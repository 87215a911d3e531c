// Which state of which hive an answer belongs to (Hive::State tells the current one). A header of
// its own, so that the hive, what it learnt of its recent commits and the answers kept above it in
// kept/ share it without the hive reaching up into those answers.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_HIVE_STATE_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_HIVE_STATE_H_

#include <cstdint>

namespace orvanta::store {

struct HiveState {
  std::uint64_t serial;   // the environment (a new one after a fork or a reopening)
  std::uint64_t version;  // its last committed transaction
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_HIVE_STATE_H_
