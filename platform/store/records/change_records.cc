/*
 * Encodes the list of keys a commit changed, and gathers that list while a write transaction runs.
 * ChangedKeys traces each raw record key to the id of the key that owns it, and Sorted puts the
 * ids in the order DecodeChangeRecord demands. Record ids are big-endian, so comparing the record
 * keys as bytes orders them by commit.
 */
#include "platform/store/records/change_records.h"

#include <algorithm>
#include <cstring>

#include "platform/store/records/records.h"

namespace orvanta::store {

std::string ChangeRecordKey(std::uint64_t id) {
  std::string key(1 + 8, static_cast<char>(Table::kChanges));
  WriteBigEndian(key.data() + 1, id);
  return key;
}

bool ChangeRecordId(const void* key, std::size_t size, std::uint64_t* id) {
  const auto* bytes = static_cast<const unsigned char*>(key);
  if (size != 1 + 8 || bytes[0] != static_cast<unsigned char>(Table::kChanges)) return false;
  *id = ReadBigEndian(bytes + 1);
  return true;
}

std::string EncodeChangeRecord(const std::vector<std::uint64_t>& keys) {
  std::string data;
  PutU32(data, static_cast<std::uint32_t>(keys.size()));
  for (std::uint64_t id : keys) PutU64(data, id);
  return data;
}

bool DecodeChangeRecord(const void* data, std::size_t size, std::vector<std::uint64_t>* keys) {
  if (size < 4) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t count = GetU32(bytes);
  // The size must match exactly: 3 ids take 4 + 24 = 28 bytes.
  if (count > kMaxChangedKeys || size != 4 + std::size_t{count} * 8) return false;
  keys->clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t id = GetU64(bytes + 4 + std::size_t{i} * 8);
    // Refuses duplicates as well as disorder; `keys` may then be partly filled.
    if (!keys->empty() && id <= keys->back()) return false;
    keys->push_back(id);
  }
  return true;
}

void ChangedKeys::NoteRecord(const void* key, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(key);
  // An empty key falls through as a meta record and makes the list unknown.
  auto table = size == 0 ? Table::kMeta : static_cast<Table>(bytes[0]);
  switch (table) {
    case Table::kNodes:
    case Table::kKeys:
    case Table::kValues:
      if (size >= kOwnerBytes) {
        NoteKey(ReadBigEndian(bytes + 1));
        return;
      }
      break;
    case Table::kChanges:
      return;
    case Table::kMeta:
      // The next id changes whenever a key is made, which the new key's records say already.
      if (size == sizeof kMetaNextId - 1 && std::memcmp(key, kMetaNextId, size) == 0) return;
      break;
  }
  // Ids noted so far remain in keys_, so known() has to be asked before Sorted is relied on.
  known_ = false;
}

void ChangedKeys::NoteKey(std::uint64_t id) {
  if (!known_ || std::find(keys_.begin(), keys_.end(), id) != keys_.end()) return;
  // The 64th distinct key still fits; the 65th makes the list unknown for good.
  if (keys_.size() == kMaxChangedKeys) {
    known_ = false;
    keys_.clear();
    return;
  }
  keys_.push_back(id);
}

std::vector<std::uint64_t> ChangedKeys::Sorted() const {
  std::vector<std::uint64_t> sorted = keys_;
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

}  // namespace orvanta::store
