#include "platform/store/recent_commits.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/store/change_records.h"
#include "platform/store/hive.h"

namespace orvanta::store {
namespace {

// The commits first..first + changed.size() - 1 of one environment, each with the keys it changed,
// and how far the change records have been read.
struct KnownCommits {
  std::mutex mutex;
  std::uint64_t serial = 0;
  std::uint64_t read_up_to = 0;  // the state whose change records were read last
  std::uint64_t first = 0;
  std::deque<std::vector<std::uint64_t>> changed;

  void Reset(std::uint64_t new_serial) {
    serial = new_serial;
    read_up_to = 0;
    first = 0;
    changed.clear();
  }
  std::uint64_t next() const { return first + changed.size(); }

  // Takes the records read in a transaction that sees state `seen`.
  void Learn(std::uint64_t id, const std::vector<std::uint64_t>& keys) {
    if (changed.empty() || id != next()) {
      changed.clear();  // a commit without a record in between: nothing before it is known
      first = id;
    }
    changed.push_back(keys);
    while (changed.size() > kKeptChangeRecords) {
      changed.pop_front();
      ++first;
    }
  }

  bool Unchanged(std::uint64_t key, std::uint64_t then, std::uint64_t now) const {
    if (changed.empty() || then + 1 < first || now >= next()) return false;
    for (std::uint64_t id = then + 1; id <= now; ++id) {
      const std::vector<std::uint64_t>& keys = changed[id - first];
      if (std::binary_search(keys.begin(), keys.end(), key)) return false;
    }
    return true;
  }
};

KnownCommits g_known[kRootCount];

}  // namespace

bool KeyUnchanged(Root root, HiveState then, HiveState now, std::uint64_t key) {
  if (then.serial != now.serial || then.serial == 0 || then.version > now.version) return false;
  if (then.version == now.version) return true;
  KnownCommits& known = g_known[static_cast<int>(root)];
  std::lock_guard<std::mutex> lock(known.mutex);
  if (known.serial != now.serial) known.Reset(now.serial);
  if (known.read_up_to < now.version) {
    // Read under the lock: the other threads asking meanwhile want the same records.
    Hive::Of(root).Read([&](Tx& tx) {
      std::uint64_t seen = tx.SnapshotId();
      std::uint64_t after = known.changed.empty() ? 0 : known.next() - 1;
      if (seen > kKeptChangeRecords) after = std::max(after, seen - kKeptChangeRecords);
      LONG status = tx.ForEachChangeRecord(
          after, [&](std::uint64_t id, const std::vector<std::uint64_t>& keys) {
            known.Learn(id, keys);
          });
      if (status != ERROR_SUCCESS) known.changed.clear();
      known.read_up_to = std::max(known.read_up_to, seen);
      return status;
    });
  }
  return known.Unchanged(key, then.version, now.version);
}

}  // namespace orvanta::store
