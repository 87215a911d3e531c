/*
 * Finds out which format an LMDB database holds and, in a write transaction, brings it to the
 * current one. The version ReadFormat reports is what BringToCurrentFormat acts on: an empty
 * database is laid out, a format-1 hive is rewritten, a current one is left alone. Records are
 * written through PutSealed, which adds the checksum. Nothing here commits or aborts, so after an
 * error the caller must drop the transaction to keep the hive as it was.
 */
#include "platform/store/records/hive_format.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/store/contained/contained.h"
#include "platform/store/contained/errors.h"
#include "platform/store/records/records.h"

namespace orvanta::store {
namespace {

// MDB_val has no const form, hence the cast. The view owns nothing, so the bytes must outlive it.
MDB_val View(const void* data, std::size_t size) { return MDB_val{size, const_cast<void*>(data)}; }

// `sizeof` counts the terminating null, which is not part of the key: 8 - 1 = 7 bytes for
// "Mformat".
const MDB_val kFormatKey = View(kMetaFormat, sizeof kMetaFormat - 1);

LONG PutSealed(MDB_txn* txn, MDB_dbi db, const std::string& key, std::string data) {
  std::string sealed = WithChecksum(key.data(), key.size(), std::move(data));
  MDB_val k = View(key.data(), key.size());
  MDB_val v = View(sealed.data(), sealed.size());
  int rc = contained::Put(txn, db, &k, &v, 0);
  return rc == MDB_SUCCESS ? ERROR_SUCCESS : TranslateError(rc, Direction::kWrite);
}

std::string FormatRecord(std::uint32_t version) {
  std::string data;
  PutU32(data, version);
  return data;
}

LONG LayOut(MDB_txn* txn, MDB_dbi db) {
  std::string next;
  // The root takes id 1, so the first key created after it gets 2.
  PutU64(next, kRootKeyId + 1);
  IndexKey root(Table::kNodes, kRootKeyId, u"");
  if (LONG s = PutSealed(txn, db, std::string(kMetaNextId, sizeof kMetaNextId - 1), next)) return s;
  if (LONG s = PutSealed(txn, db, std::string(root.data(), root.size()), EncodeNodeRecord(0, u""))) {
    return s;
  }
  return PutSealed(txn, db, std::string(kMetaFormat, sizeof kMetaFormat - 1),
                   FormatRecord(kFormatVersion));
}

// Every record of a format-1 hive gets its checksum, and the format record says 2: one
// transaction, so a hive is never half upgraded.
LONG AddChecksums(MDB_txn* txn, MDB_dbi db) {
  // Everything is copied out before the first put, because LMDB's pointers into the database hold
  // only until the transaction next writes.
  std::vector<std::pair<std::string, std::string>> records;
  MDB_cursor* cursor = nullptr;
  if (int rc = contained::CursorOpen(txn, db, &cursor)) {
    return TranslateError(rc, Direction::kWrite);
  }
  MDB_val k, v;
  int rc = contained::CursorGet(cursor, &k, &v, MDB_FIRST);
  for (; rc == MDB_SUCCESS; rc = contained::CursorGet(cursor, &k, &v, MDB_NEXT)) {
    auto& [key, data] =
        records.emplace_back(std::string(k.mv_size, '\0'), std::string(v.mv_size, '\0'));
    rc = contained::Copy(key.data(), k.mv_data, k.mv_size);
    if (rc == MDB_SUCCESS) rc = contained::Copy(data.data(), v.mv_data, v.mv_size);
    // Leaving by `break` skips the loop's next CursorGet, so the copy's error is still in `rc`
    // below.
    if (rc != MDB_SUCCESS) break;
  }
  mdb_cursor_close(cursor);
  // Running off the end is the one good way out of the loop, and an empty database ends there at
  // once.
  if (rc != MDB_NOTFOUND) return TranslateError(rc, Direction::kWrite);
  for (auto& [key, data] : records) {
    bool format = key == std::string(kMetaFormat, sizeof kMetaFormat - 1);
    // The format record is replaced rather than sealed as it was: its 4 bytes of version 1 become
    // 4 bytes of version 2 and a 4-byte checksum.
    if (LONG s = PutSealed(txn, db, key, format ? FormatRecord(kFormatVersion) : std::move(data))) {
      return s;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG ReadFormat(MDB_txn* txn, MDB_dbi db, std::uint32_t* format, std::string* problem) {
  MDB_val k = kFormatKey;
  MDB_val v;
  int rc = contained::Get(txn, db, &k, &v);
  if (rc == MDB_NOTFOUND) {
    MDB_stat stat;
    rc = contained::Stat(txn, db, &stat);
    // A missing format record means a new hive only when there are no entries at all; otherwise
    // the database belongs to something else.
    if (rc == MDB_SUCCESS && stat.ms_entries == 0) {
      *format = kNoFormat;
      return ERROR_SUCCESS;
    }
    *problem = rc == MDB_SUCCESS ? ": not a registry hive (no format record)"
                                 : std::string(": cannot read (") + contained::ErrorText(rc) + ")";
    return ERROR_BADDB;
  }
  if (rc != MDB_SUCCESS) {
    *problem = std::string(": cannot read (") + contained::ErrorText(rc) + ")";
    return TranslateError(rc, Direction::kRead);
  }
  // A few bytes, copied under the guard: the caller cannot tell yet where the file ends, and a
  // damaged record may lie past it.
  unsigned char record[16];
  if (v.mv_size > sizeof record || contained::Copy(record, v.mv_data, v.mv_size) != MDB_SUCCESS) {
    *problem = ": damaged (the format record fails its check)";
    return ERROR_BADDB;
  }
  v.mv_data = record;
  // A record too short to hold a version counts as version 0, which ends in the unsupported-format
  // message below.
  std::uint32_t version = v.mv_size >= 4 ? GetU32(v.mv_data) : 0;
  std::size_t payload = 0;
  // Format 1 has no checksum, so its length is all there is to check; any other version must be 4
  // bytes of data under a valid checksum.
  bool intact = version == kFirstFormatVersion
                    ? v.mv_size == 4
                    : ChecksumHolds(k.mv_data, k.mv_size, v.mv_data, v.mv_size, &payload) &&
                          payload == 4;
  // `intact` matters only for the versions known here. Another version is reported by its number,
  // even if its checksum does not hold.
  if (version == kFirstFormatVersion || version == kFormatVersion) {
    if (!intact) {
      *problem = ": damaged (the format record fails its check)";
      return ERROR_BADDB;
    }
    *format = version;
    return ERROR_SUCCESS;
  }
  char text[96];
  std::snprintf(text, sizeof text, ": hive format %u, this library reads formats %u to %u",
                static_cast<unsigned>(version), static_cast<unsigned>(kFirstFormatVersion),
                static_cast<unsigned>(kFormatVersion));
  *problem = text;
  return ERROR_BADDB;
}

LONG BringToCurrentFormat(MDB_txn* txn, MDB_dbi db, std::uint32_t format) {
  if (format == kFormatVersion) return ERROR_SUCCESS;
  // ReadFormat succeeds only with kNoFormat, 1 or 2, so what remains here is format 1.
  return format == kNoFormat ? LayOut(txn, db) : AddChecksums(txn, db);
}

}  // namespace orvanta::store
