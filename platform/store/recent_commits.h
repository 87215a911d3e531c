// What this process has learnt of each hive's recent commits from their change records
// (change_records.h), so that an answer remembered about a key outlives the commits that left
// that key alone: the values of keys that a commit did not touch, their listings, the paths to
// them.
//
// The first question after a commit that this process has not learnt yet reads the change records
// in one read transaction, for every thread of the process; a commit without one (made by an older
// writer, or too large to list) is not known to have left any key alone.
#ifndef ORVANTA_PLATFORM_STORE_RECENT_COMMITS_H_
#define ORVANTA_PLATFORM_STORE_RECENT_COMMITS_H_

#include <cstdint>

#include "platform/store/hive_location.h"
#include "platform/store/lookup_cache.h"

namespace orvanta::store {

// Whether the records of `key` in state `now` are those it had in the earlier state `then` of the
// same environment: true when they are the same state, or when every commit in between is known
// and none of them changed a record of `key`. May read the hive once.
bool KeyUnchanged(Root root, HiveState then, HiveState now, std::uint64_t key);

// An answer about `key` given in `*then` that still holds in `now` (KeyUnchanged) is moved on to
// `now`, so that it is not asked again; false when it may no longer hold.
inline bool CarryForward(Root root, HiveState* then, HiveState now, std::uint64_t key) {
  if (then->serial == now.serial && then->version == now.version) return true;
  if (!KeyUnchanged(root, *then, now, key)) return false;
  *then = now;
  return true;
}

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_RECENT_COMMITS_H_
