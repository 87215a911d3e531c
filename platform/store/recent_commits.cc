/*
 * Holds the changed-key lists of consecutive commits, first_ up to next() - 1, for one hive
 * serial. Learn fetches newer records, Take appends each or restarts the run at a gap, and
 * Unchanged searches the lists between two states.
 */
#include "platform/store/recent_commits.h"

#include <algorithm>

#include "platform/store/change_records.h"
#include "platform/store/hive.h"

namespace orvanta::store {

LONG RecentCommits::Learn(std::uint64_t serial, Tx& tx) {
  if (serial != serial_) {
    *this = RecentCommits{};
    serial_ = serial;
  }
  std::uint64_t seen = tx.SnapshotId();
  // With 100 to 109 held and a snapshot of 300, `after` rises from 109 to 236; Take then sees a
  // gap and starts anew. The comparison also keeps the subtraction from wrapping.
  std::uint64_t after = changed_.empty() ? 0 : next() - 1;
  if (seen > kKeptChangeRecords) after = std::max(after, seen - kKeptChangeRecords);
  LONG status = tx.ForEachChangeRecord(
      after, [this](std::uint64_t id, const std::vector<std::uint64_t>& keys) { Take(id, keys); });
  if (status != ERROR_SUCCESS) changed_.clear();  // a damaged record: nothing is known
  read_up_to_ = std::max(read_up_to_, seen);
  return status;
}

void RecentCommits::Take(std::uint64_t id, const std::vector<std::uint64_t>& keys) {
  if (changed_.empty() || id != next()) {
    changed_.clear();  // a commit without a record in between: nothing before it is known
    first_ = id;
  }
  changed_.push_back(keys);
  while (changed_.size() > kKeptChangeRecords) {
    changed_.pop_front();
    ++first_;
  }
}

bool RecentCommits::Unchanged(std::uint64_t key, HiveState then, HiveState now) const {
  // Only commits after `then` need a record: with first_ at 100, version 99 can be answered and 98
  // cannot.
  if (then.serial != serial_ || now.serial != serial_ || changed_.empty() ||
      then.version + 1 < first_ || now.version >= next()) {
    return false;
  }
  for (std::uint64_t id = then.version + 1; id <= now.version; ++id) {
    // The binary search relies on each list being ascending.
    const std::vector<std::uint64_t>& keys = changed_[id - first_];
    if (std::binary_search(keys.begin(), keys.end(), key)) return false;
  }
  return true;
}

bool KeyUnchanged(Root root, HiveState then, HiveState now, std::uint64_t key) {
  if (then.serial != now.serial || then.serial == 0 || then.version > now.version) return false;
  if (then.version == now.version) return true;
  return Hive::Of(root).KeyUnchanged(key, then, now);
}

}  // namespace orvanta::store
