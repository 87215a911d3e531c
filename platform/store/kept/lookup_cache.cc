#include "platform/store/kept/lookup_cache.h"

#include <array>
#include <string>
#include <vector>

#include "platform/store/engine/recent_commits.h"
#include "platform/store/kept/answer_keeping.h"

namespace orvanta::store {
namespace {

constexpr std::size_t kEntries = 64;  // per hive and thread, in a direct-mapped table

// The question an entry answers: which hive state, which owner, which name.
struct Question {
  bool used = false;
  HiveState state{0, 0};
  std::uint64_t owner = 0;
  std::wstring name;

  bool Asks(std::uint64_t o, std::wstring_view n) const { return used && owner == o && name == n; }
  void Set(HiveState s, std::uint64_t o, std::wstring_view n) {
    used = true;
    state = s;
    owner = o;
    name.assign(n);
  }
};

struct PathEntry {
  Question question;
  LONG status = ERROR_SUCCESS;
  std::uint64_t id = 0;
};

struct ValueEntry {
  Question question;
  LONG status = ERROR_SUCCESS;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct ListingEntry {
  HiveState state{0, 0};
  Root root = Root::kUser;
  std::uint64_t key = 0;
  Table table = Table::kKeys;
  std::shared_ptr<NameList> names;
};

constexpr std::size_t kListings = 4;  // a few recent listings, replaced in turn

// Where the value last read from a key was kept.
struct LastValue {
  std::uint64_t key = 0;
  std::size_t slot = kEntries;  // none
};

struct ThreadCaches {
  std::array<PathEntry, kEntries> paths[kRootCount];
  std::array<ValueEntry, kEntries> values[kRootCount];
  std::array<LastValue, kEntries> last_values[kRootCount];
  std::array<ListingEntry, kListings> listings;
  std::size_t next_listing = 0;
};

thread_local ThreadCaches t_caches;

// The slot of a question. Paths and names that a program reads side by side mostly differ near
// their ends (the keys of one folder, the values of one key), so the slot is mixed from the owner,
// the length and the last few characters only: cheap on the path of every call, and a collision
// costs no more than a miss, since an entry is matched whole.
std::size_t Slot(std::uint64_t owner, std::wstring_view name) {
  constexpr std::size_t kTail = 8;
  std::uint64_t hash = (owner * std::uint64_t{0x9E3779B97F4A7C15}) ^ name.size();
  std::size_t from = name.size() > kTail ? name.size() - kTail : 0;
  for (std::size_t i = from; i < name.size(); ++i) {
    hash = (hash ^ static_cast<std::uint32_t>(name[i])) * std::uint64_t{0x100000001B3};
  }
  return static_cast<std::size_t>((hash ^ (hash >> 29)) % kEntries);
}

}  // namespace

bool FindCachedPath(Root root, HiveState state, std::uint64_t start, std::wstring_view path,
                    LONG* status, std::uint64_t* id) {
  if (!AnswersKept()) return false;
  PathEntry& entry = t_caches.paths[static_cast<int>(root)][Slot(start, path)];
  Question& q = entry.question;
  if (!q.Asks(start, path)) return false;
  // Keys never move: while the key found keeps its records, the path still leads to it. That a
  // path leads nowhere depends on keys that the entry does not name: it holds for its state only.
  bool holds = entry.status == ERROR_SUCCESS
                   ? CarryForward(root, &q.state, state, entry.id, Learn::kNot)
                   : q.state.serial == state.serial && q.state.version == state.version;
  if (!holds) return false;
  *status = entry.status;
  *id = entry.id;
  return true;
}

bool FindEarlierPath(Root root, HiveState state, std::uint64_t start, std::wstring_view path,
                     std::uint64_t* id) {
  if (!AnswersKept()) return false;
  const PathEntry& entry = t_caches.paths[static_cast<int>(root)][Slot(start, path)];
  const Question& q = entry.question;
  if (!q.used || q.state.serial != state.serial || entry.status != ERROR_SUCCESS ||
      q.owner != start || q.name != path) {
    return false;
  }
  *id = entry.id;
  return true;
}

void RememberPath(Root root, HiveState state, std::uint64_t start, std::wstring_view path,
                  LONG status, std::uint64_t id) {
  PathEntry& entry = t_caches.paths[static_cast<int>(root)][Slot(start, path)];
  entry.question.Set(state, start, path);
  entry.status = status;
  entry.id = id;
}

bool FindCachedValue(Root root, HiveState state, std::uint64_t key, std::wstring_view name,
                     CachedValue* value) {
  if (!AnswersKept()) return false;
  ValueEntry& entry = t_caches.values[static_cast<int>(root)][Slot(key, name)];
  if (!entry.question.Asks(key, name) ||
      !CarryForward(root, &entry.question.state, state, key, Learn::kNot)) {
    return false;
  }
  *value = CachedValue{entry.status, entry.type, entry.data.data(), entry.data.size()};
  return true;
}

bool FindEarlierValue(Root root, HiveState state, std::uint64_t key, std::wstring* name) {
  if (!AnswersKept()) return false;
  const LastValue& last = t_caches.last_values[static_cast<int>(root)][Slot(key, {})];
  if (last.key != key || last.slot == kEntries) return false;
  const Question& q = t_caches.values[static_cast<int>(root)][last.slot].question;
  if (!q.used || q.owner != key || q.state.serial != state.serial ||
      q.state.version == state.version) {
    return false;
  }
  *name = q.name;
  return true;
}

void RememberValue(Root root, HiveState state, std::uint64_t key, std::wstring_view name,
                   LONG status, DWORD type, const BYTE* data, std::size_t size) {
  if (size > kCachedValueLimit) return;
  std::size_t slot = Slot(key, name);
  t_caches.last_values[static_cast<int>(root)][Slot(key, {})] = LastValue{key, slot};
  ValueEntry& entry = t_caches.values[static_cast<int>(root)][slot];
  entry.question.Set(state, key, name);
  entry.status = status;
  entry.type = type;
  entry.data.assign(data, data + size);
}

std::shared_ptr<NameList> FindCachedListing(Root root, HiveState state, std::uint64_t key,
                                            Table table) {
  if (!AnswersKept()) return nullptr;
  for (ListingEntry& entry : t_caches.listings) {
    if (entry.names != nullptr && entry.root == root && entry.key == key && entry.table == table &&
        CarryForward(root, &entry.state, state, key, Learn::kIfNeeded)) {
      return entry.names;
    }
  }
  return nullptr;
}

void RememberListing(Root root, HiveState state, std::uint64_t key, Table table,
                     std::shared_ptr<NameList> names) {
  ListingEntry& entry = t_caches.listings[t_caches.next_listing];
  t_caches.next_listing = (t_caches.next_listing + 1) % kListings;
  entry = ListingEntry{state, root, key, table, std::move(names)};
}

}  // namespace orvanta::store
