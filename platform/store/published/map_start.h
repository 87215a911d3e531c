// Where LMDB maps a data file in this process: LMDB keeps the address to itself unless the map is
// fixed, and the store needs it to tell whether a record it is given lies inside the file.
#ifndef ORVANTA_PLATFORM_STORE_PUBLISHED_MAP_START_H_
#define ORVANTA_PLATFORM_STORE_PUBLISHED_MAP_START_H_

#include <lmdb.h>

#include <cstdint>

#include "platform/store/layout/data_file.h"

namespace orvanta::store {

// The start of the map that the read transaction `txn` reads, of a data file of `file_bytes`
// whose current meta page, as read from the file, is `meta`; null when it cannot be told. Found
// from a page of the map: every LMDB page begins with its own number, so the page holding the
// first key of `db`, less that many pages, is the start of the map. It is taken only when it is
// mapped and its meta pages agree with `meta`. A few steps and one system call, where reading
// /proc/self/maps costs more the more mappings the program has.
const char* MapStartOf(MDB_txn* txn, MDB_dbi db, const MetaPage& meta, std::uint64_t file_bytes);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_PUBLISHED_MAP_START_H_
