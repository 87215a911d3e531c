#include "platform/store/tx/tx.h"

#include <algorithm>
#include <cstring>

#include "platform/store/contained/contained.h"
#include "platform/store/records/records.h"
#include "platform/text/fold.h"
#include "platform/text/utf16.h"

namespace orvanta::store {
namespace {

MDB_val View(const void* data, std::size_t size) { return MDB_val{size, const_cast<void*>(data)}; }

// Appends the name as written, from a "K" or "V" record, to the list.
void AppendName(Table table, const MDB_val& record, NameList& names) {
  const auto* bytes = static_cast<const char*>(record.mv_data);
  std::size_t offset = table == Table::kKeys ? 8 : 6;
  std::size_t name_bytes = 0;
  if (record.mv_size >= offset) {
    name_bytes = table == Table::kKeys ? record.mv_size - 8 : 2 * std::size_t{GetU16(bytes + 4)};
    if (record.mv_size < offset + name_bytes) name_bytes = 0;
  }
  names.AppendLittleEndian(reinterpret_cast<const unsigned char*>(bytes) + offset, name_bytes);
}

// A cursor closed when its scope ends, however it ends.
struct ScopedCursor {
  MDB_cursor* cursor = nullptr;
  ~ScopedCursor() {
    if (cursor != nullptr) mdb_cursor_close(cursor);
  }
};

// The first change record at or after that of transaction `from`, into `*found`; MDB_NOTFOUND when
// there is none.
int SeekChangeRecord(MDB_cursor* cursor, std::uint64_t from, std::uint64_t* found) {
  const std::string key = ChangeRecordKey(from);
  MDB_val k = View(key.data(), key.size());
  MDB_val v;
  int rc = contained::CursorGet(cursor, &k, &v, MDB_SET_RANGE);
  if (rc == MDB_SUCCESS && !ChangeRecordId(k.mv_data, k.mv_size, found)) rc = MDB_NOTFOUND;
  return rc;
}

// Whether `key` comes after `previous` in LMDB's order of keys (bytes, then the shorter first).
bool Follows(const MDB_val& key, const MDB_val& previous) {
  int diff = std::memcmp(key.mv_data, previous.mv_data, std::min(key.mv_size, previous.mv_size));
  return diff > 0 || (diff == 0 && key.mv_size > previous.mv_size);
}

bool SameLongPrefix(const MDB_val& a, const MDB_val& b) {
  return IndexKeyIsLong(a.mv_size) && IndexKeyIsLong(b.mv_size) &&
         std::memcmp(a.mv_data, b.mv_data, kIndexKeyMaxBytes - 8) == 0;
}

// Long-form keys sort by the hash of the name after its first units; put the run of them that
// ends the list, from `first` on, back into name order.
void OrderByName(NameList& names, std::size_t first) {
  std::vector<std::u16string> run;
  for (std::size_t i = first; i < names.size(); ++i) run.emplace_back(names[i]);
  std::sort(run.begin(), run.end(), [](const std::u16string& a, const std::u16string& b) {
    return text::CompareFolded(a, b) < 0;
  });
  names.Truncate(first);
  for (const std::u16string& name : run) names.Append(name);
}

}  // namespace

LONG Tx::Fail(int code) const { return TranslateError(code, direction_); }

LONG Tx::Get(const void* key, std::size_t size, MDB_val* data) {
  if (txn_ == nullptr) return ERROR_FILE_NOT_FOUND;
  MDB_val k = View(key, size);
  int rc = contained::Get(txn_, db_, &k, data);
  if (rc != MDB_SUCCESS) return Fail(rc);
  return Verify(k, data) ? ERROR_SUCCESS : ERROR_BADDB;
}

bool Tx::InFile(const MDB_val& bytes) const {
  const char* p = static_cast<const char*>(bytes.mv_data);
  const MapBounds& map = context_.map;
  if (p < map.begin || p >= map.map_end) return true;
  return p <= map.file_end && bytes.mv_size <= static_cast<std::size_t>(map.file_end - p);
}

bool Tx::Verify(const MDB_val& key, MDB_val* data) const {
  if (!InFile(key) || !InFile(*data)) return false;
  if (!context_.checksums) return true;
  std::size_t payload = 0;
  if (!ChecksumHolds(key.mv_data, key.mv_size, data->mv_data, data->mv_size, &payload)) {
    return false;
  }
  data->mv_size = payload;
  return true;
}

LONG Tx::Put(const void* key, std::size_t size, const std::string& data) {
  MDB_val k = View(key, size);
  std::string sealed;
  if (context_.checksums) sealed = WithChecksum(key, size, data);
  const std::string& stored = context_.checksums ? sealed : data;
  MDB_val v = View(stored.data(), stored.size());
  changed_.NoteRecord(key, size);
  int rc = contained::Put(txn_, db_, &k, &v, 0);
  return rc == MDB_SUCCESS ? ERROR_SUCCESS : Fail(rc);
}

LONG Tx::Del(const IndexKey& key) {
  MDB_val k = View(key.data(), key.size());
  changed_.NoteRecord(key.data(), key.size());
  int rc = contained::Del(txn_, db_, &k);
  return rc == MDB_SUCCESS ? ERROR_SUCCESS : Fail(rc);
}

LONG Tx::CheckKey(std::uint64_t id) {
  if (id == kRootKeyId) return ERROR_SUCCESS;
  MDB_val data;
  LONG status = Get(IndexKey(Table::kNodes, id, u""), &data);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : status;
}

LONG Tx::FindChild(std::uint64_t parent, std::u16string_view name, std::uint64_t* child) {
  IndexKey key(Table::kKeys, parent, name);
  MDB_val data;
  if (LONG status = Get(key, &data)) return status;
  if (data.mv_size < 8) return ERROR_BADDB;
  if (key.long_form()) {
    KeyRecord record;
    if (!DecodeKeyRecord(data.mv_data, data.mv_size, &record)) return ERROR_BADDB;
    if (text::CompareFolded(record.name, name) != 0) return ERROR_FILE_NOT_FOUND;
  }
  *child = GetU64(data.mv_data);
  return ERROR_SUCCESS;
}

LONG Tx::Resolve(std::uint64_t start, const KeyPath& path, std::uint64_t* id,
                 std::uint64_t* parent) {
  if (LONG status = CheckKey(start)) return status;
  std::uint64_t current = start;
  std::uint64_t above = start;
  LONG status = path.ForEach([&](std::u16string_view name, bool) {
    above = current;
    return FindChild(current, name, &current);
  });
  if (status != ERROR_SUCCESS) return status;
  *id = current;
  if (parent != nullptr) *parent = above;
  return ERROR_SUCCESS;
}

LONG Tx::NextId(std::uint64_t* id) {
  MDB_val data;
  if (LONG status = Get(kMetaNextId, sizeof kMetaNextId - 1, &data)) {
    return status == ERROR_FILE_NOT_FOUND ? ERROR_BADDB : status;
  }
  if (data.mv_size != 8) return ERROR_BADDB;
  *id = GetU64(data.mv_data);
  std::string next;
  PutU64(next, *id + 1);
  return Put(kMetaNextId, sizeof kMetaNextId - 1, next);
}

// A path's own depth is checked when it is parsed; this checks where it starts. The walk up stops
// at the limit, so a cycle of parents in a damaged hive ends there too.
LONG Tx::CheckRoomBelow(std::uint64_t id, std::size_t levels) {
  if (levels > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  for (std::size_t depth = 0; id != kRootKeyId; ++depth) {
    if (depth == kMaxKeyDepth - levels) return ERROR_INVALID_PARAMETER;
    MDB_val node;
    if (LONG s = Get(IndexKey(Table::kNodes, id, u""), &node)) {
      return s == ERROR_FILE_NOT_FOUND ? ERROR_BADDB : s;  // a parent without its node record
    }
    KeyRecord record;
    if (!DecodeKeyRecord(node.mv_data, node.mv_size, &record)) return ERROR_BADDB;
    id = record.id;
  }
  return ERROR_SUCCESS;
}

LONG Tx::CreatePath(std::uint64_t start, const KeyPath& path, std::uint64_t* id, bool* created) {
  if (LONG status = CheckKey(start)) return status;
  std::uint64_t current = start;
  *created = false;
  LONG status = path.ForEach([&](std::u16string_view name, bool) {
    LONG found = FindChild(current, name, &current);
    if (found != ERROR_FILE_NOT_FOUND) return found;
    if (!*created) {
      if (LONG s = CheckRoomBelow(start, path.depth())) return s;
    }
    IndexKey key(Table::kKeys, current, name);
    MDB_val existing;
    if (key.long_form() && Get(key, &existing) == ERROR_SUCCESS) {
      return ERROR_INVALID_PARAMETER;  // another name holds the same hash: refuse, change nothing
    }
    std::uint64_t child = 0;
    if (LONG s = NextId(&child)) return s;
    if (LONG s = Put(IndexKey(Table::kNodes, child, u""), EncodeNodeRecord(current, name))) {
      return s;
    }
    if (LONG s = Put(key, EncodeKeyRecord(child, name))) return s;
    current = child;
    *created = true;
    return ERROR_SUCCESS;
  });
  if (status == ERROR_SUCCESS) *id = current;
  return status;
}

template <typename Visit>
LONG Tx::ForEachOwned(Table table, std::uint64_t owner, std::string_view after, bool* ended,
                      Visit&& visit) {
  if (ended != nullptr) *ended = true;
  if (txn_ == nullptr) return ERROR_SUCCESS;
  ScopedCursor scoped;
  if (int rc = contained::CursorOpen(txn_, db_, &scoped.cursor)) return Fail(rc);
  MDB_cursor* cursor = scoped.cursor;
  IndexKey start = IndexKey::RangeStart(table, owner);
  MDB_val k = after.empty() ? View(start.data(), start.size()) : View(after.data(), after.size());
  MDB_val v;
  // Each key must come after the one before it (after `after` when resuming): on a damaged page
  // LMDB can hand out keys again, and a walk that followed them might never end.
  MDB_val previous = View(after.data(), after.size());
  bool resuming = !after.empty();
  int rc = contained::CursorGet(cursor, &k, &v, MDB_SET_RANGE);
  while (rc == MDB_SUCCESS) {
    if (!InFile(k)) return ERROR_BADDB;
    if (previous.mv_size != 0 && !Follows(k, previous)) {
      bool ended_on = resuming && k.mv_size == previous.mv_size &&
                      std::memcmp(k.mv_data, previous.mv_data, k.mv_size) == 0;
      if (!ended_on) return ERROR_BADDB;
      resuming = false;  // the record that the last walk ended on: step past it
      rc = contained::CursorGet(cursor, &k, &v, MDB_NEXT);
      continue;
    }
    resuming = false;
    if (!IndexKeyHasOwner(k.mv_data, k.mv_size, table, owner)) break;
    Next next = Next::kRecord;
    if (LONG status = visit(cursor, k, v, &next)) return status;
    if (next == Next::kStop) {
      if (ended != nullptr) *ended = false;
      return ERROR_SUCCESS;
    }
    if (next == Next::kFirstAgain) {
      // Seek again rather than trust the cursor's place after a delete at the end of a page.
      previous = MDB_val{0, nullptr};
      k = View(start.data(), start.size());
      rc = contained::CursorGet(cursor, &k, &v, MDB_SET_RANGE);
    } else {
      previous = k;
      rc = contained::CursorGet(cursor, &k, &v, MDB_NEXT);
    }
  }
  return rc == MDB_SUCCESS || rc == MDB_NOTFOUND ? ERROR_SUCCESS : Fail(rc);
}

LONG Tx::HasChildren(std::uint64_t id, bool* has) {
  *has = false;
  return ForEachOwned(Table::kKeys, id, {}, nullptr,
                      [&](MDB_cursor*, const MDB_val&, const MDB_val&, Next* next) {
                        *has = true;
                        *next = Next::kStop;
                        return ERROR_SUCCESS;
                      });
}

// Damaged records are deleted as well: deleting is how a damaged hive is mended.
LONG Tx::DeleteOwnedValues(std::uint64_t id) {
  return ForEachOwned(Table::kValues, id, {}, nullptr,
                      [&](MDB_cursor* cursor, const MDB_val&, const MDB_val&, Next* next) {
                        *next = Next::kFirstAgain;
                        changed_.NoteKey(id);
                        int rc = contained::CursorDel(cursor);
                        return rc == MDB_SUCCESS ? ERROR_SUCCESS : Fail(rc);
                      });
}

LONG Tx::DeleteKey(std::uint64_t start, const KeyPath& path) {
  std::uint64_t target = 0;
  if (LONG status = Resolve(start, path, &target)) return status;
  if (target == kRootKeyId) return ERROR_ACCESS_DENIED;
  bool has_children = false;
  if (LONG s = HasChildren(target, &has_children)) return s;
  if (has_children) return ERROR_ACCESS_DENIED;
  if (LONG s = DeleteOwnedValues(target)) return s;
  return Unlink(target);
}

LONG Tx::DeleteTree(std::uint64_t start, const KeyPath& path) {
  std::uint64_t target = 0;
  if (LONG status = Resolve(start, path, &target)) return status;
  return RemoveTree(target);
}

// Removes `id` with its values and everything below it, depth first; a root only loses what it
// holds.
LONG Tx::RemoveTree(std::uint64_t id) {
  if (LONG s = DeleteBelow(id)) return s;
  if (LONG s = DeleteOwnedValues(id)) return s;
  return id == kRootKeyId ? ERROR_SUCCESS : Unlink(id);
}

// Removes every sub-key of `id` with everything below it. The child ids are checked records: a
// damaged one must not send the removal to another key.
LONG Tx::DeleteBelow(std::uint64_t id) {
  std::vector<std::uint64_t> children;
  LONG status = ForEachOwned(Table::kKeys, id, {}, nullptr,
                             [&](MDB_cursor*, const MDB_val& k, MDB_val v, Next*) {
                               if (!Verify(k, &v) || v.mv_size < 8) return ERROR_BADDB;
                               children.push_back(GetU64(v.mv_data));
                               return ERROR_SUCCESS;
                             });
  if (status != ERROR_SUCCESS) return status;
  for (std::uint64_t child : children) {
    if (LONG s = RemoveTree(child)) return s;
  }
  return ERROR_SUCCESS;
}

// Removes a key's node record and its entry in its parent; its values and sub-keys must be gone.
LONG Tx::Unlink(std::uint64_t id) {
  MDB_val node;
  if (LONG s = Get(IndexKey(Table::kNodes, id, u""), &node)) return s;
  KeyRecord record;
  if (!DecodeKeyRecord(node.mv_data, node.mv_size, &record)) return ERROR_BADDB;
  if (LONG s = Del(IndexKey(Table::kNodes, id, u""))) return s;
  return Del(IndexKey(Table::kKeys, record.id, record.name));
}

LONG Tx::GetValue(std::uint64_t key, std::u16string_view name, ValueView* value) {
  IndexKey index(Table::kValues, key, name);
  MDB_val data;
  LONG status = Get(index, &data);
  if (status == ERROR_FILE_NOT_FOUND) {
    // A value lookup cannot tell a missing value from a deleted key; the node record can.
    LONG key_status = CheckKey(key);
    return key_status == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : key_status;
  }
  if (status != ERROR_SUCCESS) return status;
  if (index.long_form()) {
    ValueRecord record;
    if (!DecodeValueRecord(data.mv_data, data.mv_size, &record)) return ERROR_BADDB;
    if (text::CompareFolded(record.name, name) != 0) return ERROR_FILE_NOT_FOUND;
  }
  if (!DecodeValueData(data.mv_data, data.mv_size, &value->type, &value->data, &value->size)) {
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

LONG Tx::PutValue(std::uint64_t key, std::u16string_view name, DWORD type, const void* data,
                  std::size_t size) {
  if (LONG status = CheckKey(key)) return status;
  IndexKey index(Table::kValues, key, name);
  // A value keeps the spelling of its first write, as keys do. A damaged record is overwritten
  // as written now: that is how it is repaired.
  std::u16string spelling(name);
  MDB_val existing;
  LONG found = Get(index, &existing);
  if (found == ERROR_SUCCESS) {
    ValueRecord record;
    if (!DecodeValueRecord(existing.mv_data, existing.mv_size, &record)) return ERROR_BADDB;
    if (text::CompareFolded(record.name, name) != 0) return ERROR_INVALID_PARAMETER;  // a hash twin
    spelling = std::move(record.name);
  } else if (found != ERROR_FILE_NOT_FOUND && found != ERROR_BADDB) {
    return found;
  }
  return Put(index, EncodeValueRecord(type, spelling, data, size));
}

LONG Tx::DeleteValue(std::uint64_t key, std::u16string_view name) {
  ValueView existing;
  if (LONG status = GetValue(key, name, &existing)) return status;
  return Del(IndexKey(Table::kValues, key, name));
}

LONG Tx::ForEachValue(std::uint64_t owner,
                      const std::function<bool(const unsigned char* name, std::size_t name_bytes,
                                               const ValueView& value)>& take) {
  if (LONG status = CheckKey(owner)) return status;
  return ForEachOwned(
      Table::kValues, owner, {}, nullptr,
      [&](MDB_cursor*, const MDB_val& k, MDB_val v, Next* next) {
        if (!Verify(k, &v)) return ERROR_BADDB;
        ValueView value{0, nullptr, 0};
        if (!DecodeValueData(v.mv_data, v.mv_size, &value.type, &value.data, &value.size)) {
          return ERROR_BADDB;
        }
        const auto* name = static_cast<const unsigned char*>(v.mv_data) + 6;
        std::size_t name_bytes = static_cast<std::size_t>(value.data - name);
        if (!take(name, name_bytes, value)) *next = Next::kStop;
        return ERROR_SUCCESS;
      });
}

LONG Tx::ListNames(Table table, std::uint64_t owner, std::size_t want, ListCursor* cursor,
                   NameList* names) {
  if (LONG status = CheckKey(owner)) return status;
  if (cursor->complete) return ERROR_SUCCESS;
  std::size_t first = names->size();
  std::size_t run_start = first;  // where the run of long forms that ends at the last entry began
  MDB_val last{0, nullptr};       // in the map: good while the transaction lasts
  std::size_t read = 0;
  bool ended = true;
  LONG status = ForEachOwned(table, owner, cursor->after, &ended,
                             [&](MDB_cursor*, const MDB_val& k, MDB_val v, Next* next) {
                               // A run of long forms that share their first units is read whole, so
                               // that it can be ordered.
                               bool continues_run = read > 0 && SameLongPrefix(k, last);
                               if (!continues_run) {
                                 if (names->size() - run_start > 1) OrderByName(*names, run_start);
                                 if (read >= want) {
                                   *next = Next::kStop;
                                   return ERROR_SUCCESS;
                                 }
                                 run_start = names->size();
                               }
                               if (!Verify(k, &v)) return ERROR_BADDB;
                               last = k;
                               AppendName(table, v, *names);
                               ++read;
                               return ERROR_SUCCESS;
                             });
  if (status != ERROR_SUCCESS) {
    names->Truncate(first);
    return status;
  }
  if (ended && names->size() - run_start > 1) OrderByName(*names, run_start);
  cursor->complete = ended;
  if (read > 0) cursor->after.assign(static_cast<const char*>(last.mv_data), last.mv_size);
  return ERROR_SUCCESS;
}

LONG Tx::RecordChanges() {
  if (txn_ == nullptr || direction_ != Direction::kWrite) return ERROR_SUCCESS;
  std::uint64_t id = mdb_txn_id(txn_);
  ScopedCursor scoped;
  if (int rc = contained::CursorOpen(txn_, db_, &scoped.cursor)) return Fail(rc);
  MDB_cursor* cursor = scoped.cursor;
  // A record of this commit's id or a later one belongs to a history that this file no longer
  // has: a compacting copy (a restore from one) starts the transaction ids again. Its records
  // would speak for commits they do not describe, so all of them go.
  std::uint64_t found = 0;
  int rc = SeekChangeRecord(cursor, id, &found);
  if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND) return Fail(rc);
  const bool history_restarted = rc == MDB_SUCCESS;
  for (;;) {
    // Sought afresh each time: the records to remove are a few at the start of the table.
    rc = SeekChangeRecord(cursor, 0, &found);
    if (rc == MDB_NOTFOUND) break;
    if (rc != MDB_SUCCESS) return Fail(rc);
    if (!history_restarted && found + kKeptChangeRecords > id) break;
    if ((rc = contained::CursorDel(cursor)) != MDB_SUCCESS) return Fail(rc);
  }
  if (!changed_.known()) return ERROR_SUCCESS;
  std::string key = ChangeRecordKey(id);
  return Put(key.data(), key.size(), EncodeChangeRecord(changed_.Sorted()));
}

bool Tx::HasChangeRecordFrom(std::uint64_t id) {
  ScopedCursor scoped;
  if (contained::CursorOpen(txn_, db_, &scoped.cursor) != MDB_SUCCESS) return true;
  std::uint64_t found = 0;
  return SeekChangeRecord(scoped.cursor, id, &found) != MDB_NOTFOUND;
}

LONG Tx::GetChangeRecord(std::uint64_t id, std::vector<std::uint64_t>* keys) {
  std::string key = ChangeRecordKey(id);
  MDB_val data;
  if (LONG status = Get(key.data(), key.size(), &data)) return status;
  return DecodeChangeRecord(data.mv_data, data.mv_size, keys) ? ERROR_SUCCESS : ERROR_BADDB;
}

}  // namespace orvanta::store
