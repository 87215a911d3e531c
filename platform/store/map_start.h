// Where LMDB maps a data file in this process: LMDB keeps the address to itself unless the map is
// fixed, and the store needs it to tell whether a record it is given lies inside the file.
#ifndef ORVANTA_PLATFORM_STORE_MAP_START_H_
#define ORVANTA_PLATFORM_STORE_MAP_START_H_

#include <lmdb.h>

#include <cstddef>

namespace orvanta::store {

// The start of the map of the data file open as `fd` (of pages of `page_size` bytes) that the
// read transaction `txn` reads, or null when it cannot be told. Found from a page of the map:
// every LMDB page begins with its own number, so the page holding the first key of `db`, less
// that many pages, is the start of the map; it is taken only when it is mapped and begins with the
// file's two meta pages. A few steps and no reading of /proc/self/maps, whose cost grows with the
// number of the program's mappings.
const char* MapStartOf(MDB_txn* txn, MDB_dbi db, std::size_t page_size, int fd);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_MAP_START_H_
