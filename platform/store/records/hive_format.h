// The format of a hive's records, as one transaction sees it: read, laid out in a new hive, and
// upgraded from format 1 (no checksums) to format 2 (a checksum on every record).
#ifndef ORVANTA_PLATFORM_STORE_RECORDS_HIVE_FORMAT_H_
#define ORVANTA_PLATFORM_STORE_RECORDS_HIVE_FORMAT_H_

#include <lmdb.h>

#include <cstdint>
#include <string>

#include "orvanta/platform.h"

namespace orvanta::store {

inline constexpr std::uint32_t kNoFormat = 0;  // an empty environment: no hive laid out yet

// Reads the format version into `*format` (kNoFormat for an empty environment). ERROR_BADDB with
// `problem` (which starts with ": ") for a database that is no hive, a damaged format record, or a
// version this library does not read.
LONG ReadFormat(MDB_txn* txn, MDB_dbi db, std::uint32_t* format, std::string* problem);

// In a write transaction: brings the hive of `format` to the current format, laying out an empty
// one (the root key and the id counter) or adding a checksum to every record of a format-1 hive.
LONG BringToCurrentFormat(MDB_txn* txn, MDB_dbi db, std::uint32_t format);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_RECORDS_HIVE_FORMAT_H_
