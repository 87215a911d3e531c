#include "platform/store/kept/values_ahead.h"

#include <array>

#include "platform/store/engine/recent_commits.h"
#include "platform/store/kept/answer_keeping.h"
#include "platform/text/fold.h"

namespace orvanta::store {
namespace {

// A device scan reads one key's values after another: two keys per thread are enough.
constexpr std::size_t kKeysAhead = 2;

struct AheadEntry {
  bool used = false;
  Root root = Root::kUser;
  HiveState state{0, 0};
  std::uint64_t key = 0;
  KeyValues values;
};

struct ThreadAhead {
  std::array<AheadEntry, kKeysAhead> entries;
  std::size_t next = 0;
};

thread_local ThreadAhead t_ahead;

const AheadEntry* EntryOf(Root root, HiveState state, std::uint64_t key) {
  if (!AnswersKept()) return nullptr;
  for (AheadEntry& entry : t_ahead.entries) {
    if (entry.used && entry.root == root && entry.key == key &&
        CarryForward(root, &entry.state, state, key, Learn::kIfNeeded)) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

void KeyValues::Add(const unsigned char* name, std::size_t name_bytes, const ValueView& value) {
  names_.AppendLittleEndian(name, name_bytes);
  if (value.size > kCachedValueLimit) {
    entries_.push_back(Entry{false, REG_NONE, 0, 0});
    return;
  }
  entries_.push_back(Entry{true, value.type, data_.size(), value.size});
  data_.insert(data_.end(), value.data, value.data + value.size);
}

void KeyValues::Clear() {
  names_.Truncate(0);
  entries_.clear();
  data_.clear();
}

KeyValues::Answer KeyValues::Find(std::u16string_view name, CachedValue* value) const {
  // Callers mostly spell a name as it was written: an exact match first, spared the folding.
  std::size_t found = names_.size();
  for (std::size_t i = 0; i < names_.size() && found == names_.size(); ++i) {
    if (names_[i] == name) found = i;
  }
  for (std::size_t i = 0; i < names_.size() && found == names_.size(); ++i) {
    if (text::CompareFolded(names_[i], name) == 0) found = i;
  }
  if (found == names_.size()) return Answer::kMissing;
  const Entry& entry = entries_[found];
  if (!entry.held) return Answer::kUnheld;
  *value = CachedValue{ERROR_SUCCESS, entry.type, data_.data() + entry.offset, entry.size};
  return Answer::kHeld;
}

bool HasValuesAhead(Root root, HiveState state, std::uint64_t key) {
  return EntryOf(root, state, key) != nullptr;
}

LONG ReadValuesAheadIn(Tx& tx, Root root, HiveState state, std::uint64_t key) {
  if (tx.SnapshotId() != state.version) return ERROR_SUCCESS;  // changed meanwhile
  AheadEntry& entry = t_ahead.entries[t_ahead.next];
  entry.used = false;
  entry.values.Clear();
  std::size_t count = 0;
  LONG status = tx.ForEachValue(
      key, [&](const unsigned char* name, std::size_t name_bytes, const ValueView& value) {
        if (++count > kValuesAheadLimit) return false;
        entry.values.Add(name, name_bytes, value);
        return true;
      });
  if (status != ERROR_SUCCESS || count > kValuesAheadLimit) return status;
  t_ahead.next = (t_ahead.next + 1) % kKeysAhead;
  entry.used = true;
  entry.root = root;
  entry.state = state;
  entry.key = key;
  return ERROR_SUCCESS;
}

bool FindValueAhead(Root root, HiveState state, std::uint64_t key, std::u16string_view name,
                    CachedValue* value) {
  const AheadEntry* entry = EntryOf(root, state, key);
  if (entry == nullptr) return false;
  switch (entry->values.Find(name, value)) {
    case KeyValues::Answer::kHeld:
      return true;
    case KeyValues::Answer::kMissing:
      *value = CachedValue{ERROR_FILE_NOT_FOUND, REG_NONE, nullptr, 0};
      return true;
    case KeyValues::Answer::kUnheld:
      return false;
  }
  return false;
}

}  // namespace orvanta::store
