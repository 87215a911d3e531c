#include "platform/store/published/map_start.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/store/contained/contained.h"

namespace orvanta::store {
namespace {

// The first key's bytes, which lie in a leaf page of the map in a read transaction.
const void* FirstKey(MDB_txn* txn, MDB_dbi db) {
  MDB_cursor* cursor = nullptr;
  if (contained::CursorOpen(txn, db, &cursor) != 0) return nullptr;
  MDB_val key, data;
  int rc = contained::CursorGet(cursor, &key, &data, MDB_FIRST);
  const void* found = rc == 0 ? key.mv_data : nullptr;
  mdb_cursor_close(cursor);
  return found;
}

// Whether the two meta pages at `start` name the state that `meta` names.
bool SameCurrentState(const char* start, const MetaPage& meta) {
  const auto* pages = reinterpret_cast<const unsigned char*>(start);
  MetaPage first, second;
  if (!ParseMetaPage(pages, kMetaBytes, &first) ||
      !ParseMetaPage(pages + meta.page_size, kMetaBytes, &second)) {
    return false;
  }
  const MetaPage& current = second.txnid > first.txnid ? second : first;
  return current.txnid == meta.txnid && current.last_page == meta.last_page &&
         current.main_tree.root == meta.main_tree.root;
}

}  // namespace

const char* MapStartOf(MDB_txn* txn, MDB_dbi db, const MetaPage& meta, std::uint64_t file_bytes) {
  long system = sysconf(_SC_PAGESIZE);
  std::size_t page_size = meta.page_size;
  if (system <= 0 || page_size % static_cast<std::size_t>(system) != 0) return nullptr;
  const void* key = FirstKey(txn, db);
  if (key == nullptr) return nullptr;
  auto address = reinterpret_cast<std::uintptr_t>(key);
  const auto* leaf = reinterpret_cast<const char*>(address - address % page_size);
  std::uint64_t number;
  // A damaged node may place the key past the file's end, where reading is SIGBUS.
  if (contained::Copy(&number, leaf, sizeof number) != 0) return nullptr;
  if (number < 2 || number >= file_bytes / page_size ||
      number * page_size > reinterpret_cast<std::uintptr_t>(leaf)) {
    return nullptr;
  }
  const char* start = leaf - number * page_size;
  // Mapped at all (mincore fails on an address that is not), and this file's map.
  std::vector<unsigned char> resident(2 * page_size / static_cast<std::size_t>(system));
  if (mincore(const_cast<char*>(start), 2 * page_size, resident.data()) != 0) return nullptr;
  return SameCurrentState(start, meta) ? start : nullptr;
}

}  // namespace orvanta::store
