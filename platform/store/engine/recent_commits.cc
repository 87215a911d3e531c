#include "platform/store/engine/recent_commits.h"

#include <algorithm>

#include "platform/store/engine/hive.h"
#include "platform/store/records/change_records.h"

namespace orvanta::store {

void RecentCommits::Learn(std::uint64_t serial, Tx& tx) {
  if (serial != serial_) {
    *this = RecentCommits{};
    serial_ = serial;
  }
  std::uint64_t seen = tx.SnapshotId();
  // Records of commits later than the state read came with a restored compacted copy, which started
  // the ids again; until this version's first commit removes them, those of the ids that the
  // commits since reused (an older writer's, which write none) would pass for theirs.
  if (tx.HasChangeRecordFrom(seen + 1)) {
    changed_.clear();
    read_up_to_ = std::max(read_up_to_, seen);
    return;
  }
  // Mostly one commit, whose record is one lookup: no cursor to make.
  std::uint64_t id = std::max(changed_.empty() ? read_up_to_ + 1 : next(),
                              seen > kKeptChangeRecords ? seen - kKeptChangeRecords + 1 : 1);
  // Fallen further behind than the records reach: the commits skipped are not known either.
  if (!changed_.empty() && id > next()) changed_.clear();
  std::vector<std::uint64_t> keys;
  for (; id <= seen; ++id) {
    if (tx.GetChangeRecord(id, &keys) == ERROR_SUCCESS) {
      Take(id, keys);
    } else {
      changed_.clear();  // a commit without a (sound) record: nothing before it is known
    }
  }
  read_up_to_ = std::max(read_up_to_, seen);
}

void RecentCommits::Take(std::uint64_t id, const std::vector<std::uint64_t>& keys) {
  if (changed_.empty()) first_ = id;
  changed_.push_back(keys);
  while (changed_.size() > kKeptChangeRecords) {
    changed_.pop_front();
    ++first_;
  }
}

bool RecentCommits::Unchanged(std::uint64_t key, HiveState then, HiveState now) const {
  if (then.serial != serial_ || now.serial != serial_ || changed_.empty() ||
      then.version + 1 < first_ || now.version >= next()) {
    return false;
  }
  for (std::uint64_t id = then.version + 1; id <= now.version; ++id) {
    const std::vector<std::uint64_t>& keys = changed_[id - first_];
    if (std::binary_search(keys.begin(), keys.end(), key)) return false;
  }
  return true;
}

bool KeyUnchanged(Root root, HiveState then, HiveState now, std::uint64_t key, Learn learn) {
  if (then.serial != now.serial || then.serial == 0 || then.version > now.version) return false;
  if (then.version == now.version) return true;
  return Hive::Of(root).KeyUnchanged(key, then, now, learn);
}

}  // namespace orvanta::store
