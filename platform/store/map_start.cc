#include "platform/store/map_start.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/store/contained.h"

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

}  // namespace

const char* MapStartOf(MDB_txn* txn, MDB_dbi db, std::size_t page_size, int fd) {
  long page = sysconf(_SC_PAGESIZE);
  std::size_t system_page = page > 0 ? static_cast<std::size_t>(page) : 0;
  struct stat file;
  if (page_size == 0 || system_page == 0 || page_size % system_page != 0 || fstat(fd, &file) != 0) {
    return nullptr;
  }
  const void* key = FirstKey(txn, db);
  if (key == nullptr) return nullptr;
  auto address = reinterpret_cast<std::uintptr_t>(key);
  const auto* leaf = reinterpret_cast<const char*>(address - address % page_size);
  std::uint64_t number;
  // A damaged node may place the key past the file's end, where reading is SIGBUS.
  if (contained::Copy(&number, leaf, sizeof number) != 0) return nullptr;
  auto pages = static_cast<std::uint64_t>(file.st_size) / page_size;
  if (number < 2 || number >= pages || number * page_size > reinterpret_cast<std::uintptr_t>(leaf)) {
    return nullptr;
  }
  const char* start = leaf - number * page_size;
  // Mapped at all (mincore fails on an address that is not), and this file's map: its meta pages.
  std::vector<unsigned char> resident((2 * page_size + system_page - 1) / system_page);
  std::vector<char> metas(2 * page_size);
  if (mincore(const_cast<char*>(start), 2 * page_size, resident.data()) != 0 ||
      pread(fd, metas.data(), metas.size(), 0) != static_cast<ssize_t>(metas.size()) ||
      std::memcmp(start, metas.data(), metas.size()) != 0) {
    return nullptr;
  }
  return start;
}

}  // namespace orvanta::store
