// One transaction on a hive's key tree: the store's data operations, by key id.
//
// A Tx is made by Hive::Read or Hive::Write and lives for one registry call. A Tx over a hive
// that does not exist yet reads as an empty tree holding only the root. In a hive of format 2
// (`checksums`) every record read is checked against its checksum, and one that fails the check
// is ERROR_BADDB, never data; every record written gets its checksum. A walk over a key's records
// that meets a key out of LMDB's order (a damaged page hands keys out again) is ERROR_BADDB too,
// so that no walk or listing goes round for ever.
#ifndef ORVANTA_PLATFORM_STORE_TX_TX_H_
#define ORVANTA_PLATFORM_STORE_TX_TX_H_

#include <lmdb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "orvanta/platform.h"
#include "platform/store/contained/errors.h"
#include "platform/store/records/change_records.h"
#include "platform/store/records/records.h"
#include "platform/store/tx/key_path.h"
#include "platform/store/tx/name_list.h"

namespace orvanta::store {

// Where a listing stopped: the raw index key of the last entry read.
struct ListCursor {
  std::string after;
  bool complete = false;
};

struct ValueView {
  std::uint32_t type;
  const unsigned char* data;  // valid until the transaction ends
  std::size_t size;
};

// Where the hive's file is mapped: records read from the map must lie inside the part that the
// file really holds. A record that a damaged size would let reach past it is damaged, never read
// (that would end in SIGBUS). Records outside the map are on pages that a write made in memory.
struct MapBounds {
  const char* begin = nullptr;
  const char* file_end = nullptr;  // the end of what the file holds
  const char* map_end = nullptr;
};

struct TxContext {
  bool checksums = false;         // format 2
  std::uint64_t snapshot_id = 0;  // see SnapshotId
  MapBounds map;
};

class Tx {
 public:
  Tx(MDB_txn* txn, MDB_dbi db, Direction direction, const TxContext& context)
      : txn_(txn), db_(db), direction_(direction), context_(context) {}

  // The committed state this transaction sees: equal ids, equal contents. 0 for a missing hive.
  std::uint64_t SnapshotId() const { return context_.snapshot_id; }

  // ERROR_SUCCESS when the key exists, ERROR_KEY_DELETED when it does not (any more).
  LONG CheckKey(std::uint64_t id);

  // Follows `path` down from `start`. `*parent`, when given, receives the key above the one found
  // (`start` itself for an empty path).
  LONG Resolve(std::uint64_t start, const KeyPath& path, std::uint64_t* id,
               std::uint64_t* parent = nullptr);

  // Follows `path` down from `start`, creating what is missing. *created tells whether it did.
  LONG CreatePath(std::uint64_t start, const KeyPath& path, std::uint64_t* id, bool* created);

  // Removes the key at `path` below `start`, with its values; not when it has sub-keys.
  LONG DeleteKey(std::uint64_t start, const KeyPath& path);

  // Removes the key at `path` below `start` with everything below it; a root loses what is below
  // it but stays. A missing key is ERROR_FILE_NOT_FOUND.
  LONG DeleteTree(std::uint64_t start, const KeyPath& path);

  LONG GetValue(std::uint64_t key, std::u16string_view name, ValueView* value);
  LONG PutValue(std::uint64_t key, std::u16string_view name, DWORD type, const void* data,
                std::size_t size);
  LONG DeleteValue(std::uint64_t key, std::u16string_view name);

  // Passes each value of `owner` to `take(name, name_bytes, value)`, the name as the UTF-16LE bytes
  // it is stored in, in the store's order (which for long names is not the listing's), until
  // `take` returns false.
  LONG ForEachValue(std::uint64_t owner,
                    const std::function<bool(const unsigned char* name, std::size_t name_bytes,
                                             const ValueView& value)>& take);

  // Appends to `names` the names of `owner`'s sub-keys (Table::kKeys) or values (Table::kValues)
  // that follow `cursor`, in the order
  // of names compared without regard to case: at least `want` of them unless fewer are left.
  LONG ListNames(Table table, std::uint64_t owner, std::size_t want, ListCursor* cursor,
                 NameList* names);

  // A write: writes the change record of this transaction (change_records.h), when it knows which
  // keys it changed, and removes those that have fallen kKeptChangeRecords behind.
  LONG RecordChanges();
  // The keys that the change record of transaction `id` lists; ERROR_FILE_NOT_FOUND when there is
  // none, ERROR_BADDB when it is damaged.
  LONG GetChangeRecord(std::uint64_t id, std::vector<std::uint64_t>* keys);
  // Whether there is a change record of transaction `id` or a later one (true too when that cannot
  // be told).
  bool HasChangeRecordFrom(std::uint64_t id);

 private:
  LONG Get(const void* key, std::size_t size, MDB_val* data);
  LONG Get(const IndexKey& key, MDB_val* data) { return Get(key.data(), key.size(), data); }
  LONG Put(const void* key, std::size_t size, const std::string& data);
  LONG Put(const IndexKey& key, const std::string& data) {
    return Put(key.data(), key.size(), data);
  }
  LONG Del(const IndexKey& key);
  LONG FindChild(std::uint64_t parent, std::u16string_view name, std::uint64_t* child);
  LONG NextId(std::uint64_t* id);
  // ERROR_SUCCESS when keys `levels` below `id` are no deeper below the root than kMaxKeyDepth,
  // ERROR_INVALID_PARAMETER when they would be.
  LONG CheckRoomBelow(std::uint64_t id, std::size_t levels);
  // What a visitor of a key's records asks for after each one.
  enum class Next { kRecord, kStop, kFirstAgain };  // kFirstAgain: it deleted the record
  // Passes the records of `owner` in `table` that follow the key `after` (from the first when it
  // is empty), in key order, to `visit(cursor, key, data, &next)`, which returns a status; the
  // first failure ends the walk and is returned. `*ended`, when given, tells whether the walk ran
  // past the owner's last record rather than stopping.
  template <typename Visit>
  LONG ForEachOwned(Table table, std::uint64_t owner, std::string_view after, bool* ended,
                    Visit&& visit);
  LONG HasChildren(std::uint64_t id, bool* has);
  LONG DeleteOwnedValues(std::uint64_t id);
  LONG RemoveTree(std::uint64_t id);
  LONG DeleteBelow(std::uint64_t id);
  LONG Unlink(std::uint64_t id);
  LONG Fail(int code) const;
  // Checks a record as read from the hive and cuts its checksum off `data`; false when damaged.
  bool Verify(const MDB_val& key, MDB_val* data) const;
  bool InFile(const MDB_val& bytes) const;

  MDB_txn* txn_;  // null: the hive does not exist yet
  MDB_dbi db_;
  Direction direction_;
  TxContext context_;
  ChangedKeys changed_;  // a write's
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_TX_TX_H_
