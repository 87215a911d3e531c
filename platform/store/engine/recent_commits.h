// What a process has learnt of a hive's recent commits from their change records
// (change_records.h), so that an answer remembered about a key outlives the commits that left
// that key alone: the values of keys that a commit did not touch, their listings, the paths to
// them.
//
// The first question after a commit that the process has not learnt yet, when it is worth it
// (Learn), reads the change records in one read transaction, for every thread of the process; a
// commit without one (made by an older writer, or too large to list) is not known to have left any
// key alone.
#ifndef ORVANTA_PLATFORM_STORE_ENGINE_RECENT_COMMITS_H_
#define ORVANTA_PLATFORM_STORE_ENGINE_RECENT_COMMITS_H_

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/store/engine/hive_state.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/tx/tx.h"

namespace orvanta::store {

// The commits of one environment whose change records were read, each with the keys it changed.
// Not locked: its hive guards it.
class RecentCommits {
 public:
  // Whether the change records up to `state` have been read.
  bool Knows(HiveState state) const {
    return serial_ == state.serial && read_up_to_ >= state.version;
  }
  // Reads in `tx` the change records after those known, up to the state that `tx` sees. A record
  // missing or damaged is a commit that may have changed anything.
  void Learn(std::uint64_t serial, Tx& tx);
  // Whether every commit after `then` up to `now` is known and changed no record of `key`.
  bool Unchanged(std::uint64_t key, HiveState then, HiveState now) const;

 private:
  void Take(std::uint64_t id, const std::vector<std::uint64_t>& keys);
  std::uint64_t next() const { return first_ + changed_.size(); }

  std::uint64_t serial_ = 0;
  std::uint64_t read_up_to_ = 0;  // the state whose change records were read last
  std::uint64_t first_ = 0;       // the commit of changed_.front()
  std::deque<std::vector<std::uint64_t>> changed_;
};

// Whether reading the change records is worth it for one answer. Reading them takes a transaction
// on a page that every commit rewrites, which costs about what looking up a value or a path again
// costs; for those, only what is known already counts. A listing or a key's values read ahead are
// worth the read, and it is then known for every other answer too.
enum class Learn { kIfNeeded, kNot };

// Whether the records of `key` in state `now` of the hive of `root` are those it had in the
// earlier state `then` of the same environment: true when they are the same state, or when every
// commit in between is known (`learn`: read now if need be) and none of them changed a record of
// `key`.
bool KeyUnchanged(Root root, HiveState then, HiveState now, std::uint64_t key, Learn learn);

// An answer about `key` given in `*then` that still holds in `now` (KeyUnchanged) is moved on to
// `now`, so that it is not asked again; false when it may no longer hold.
inline bool CarryForward(Root root, HiveState* then, HiveState now, std::uint64_t key,
                         Learn learn) {
  if (then->serial == now.serial && then->version == now.version) return true;
  if (!KeyUnchanged(root, *then, now, key, learn)) return false;
  *then = now;
  return true;
}

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_ENGINE_RECENT_COMMITS_H_
