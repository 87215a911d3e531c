// The on-disk format of a registry hive.
//
// A hive is one LMDB environment (a folder holding data.mdb and lock.mdb). All records live in its
// main database, the first byte of each key naming the table it belongs to, so that a transaction
// never has to look up a named database first. Integers inside records are little-endian;
// integers inside keys are big-endian, so that LMDB's byte order sorts entries by owner first.
// Text is UTF-16LE, except the folded names inside keys, which are UTF-16BE so that byte order is
// code-unit order.
//
//   'M' "format"  -> u32 format version (kFormatVersion; 1 or 2)
//   'M' "next-id" -> u64 the id that the next created key receives; ids are never reused, so a
//                    handle to a deleted key can never reach a key created later
//   'N' u64 key id -> u64 parent key id, then the key's name as written (UTF-16LE). Every
//                    existing key has one; the root (kRootKeyId) has parent 0 and an empty name.
//   'K' u64 parent id, folded name -> u64 child key id, then the child's name as written
//   'V' u64 key id, folded name -> u32 value type, u16 name length in units, the name as written
//                    (UTF-16LE), then the value's data byte for byte
//   'C' u64 transaction id -> u32 count, then that many u64 key ids, ascending: the keys whose
//                    records ('N', 'K', 'V') that commit put or deleted (change_records.h).
//                    Written by each commit of a key's records that changes no more than
//                    kMaxChangedKeys keys and nothing else, and kept for the last
//                    kKeptChangeRecords commits. A commit without one may have changed anything.
//
// Format 2 adds a checksum to every record, the meta records included: the record's data is followed
// by a u32 (little-endian) CRC-32C (checksum.h) of the record's key bytes and then its data bytes
// (the data without the checksum). A record whose checksum does not match is damaged: reads give
// ERROR_BADDB, never its data. The "format" record starts with the version in both formats, so
// it can be read before the format is known. A format-1 hive has no checksums; it is read as it
// is and rewritten as format 2 in the transaction of its first write.
//
// The folded name is that of text/fold.h. LMDB keys hold at most 511 bytes, so a folded name of
// more than kShortNameUnits units is cut to that many and followed by its 64-bit FNV-1a hash
// (u64 BE); entries in that long form are put in full-name order when listed, and a lookup checks
// the full name.
#ifndef ORVANTA_PLATFORM_STORE_RECORDS_RECORDS_H_
#define ORVANTA_PLATFORM_STORE_RECORDS_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/records/checksum.h"

namespace orvanta::store {

inline constexpr std::uint32_t kFormatVersion = 2;
inline constexpr std::uint32_t kFirstFormatVersion = 1;  // the oldest format this library reads
inline constexpr std::size_t kChecksumBytes = 4;
inline constexpr std::uint64_t kRootKeyId = 1;
inline constexpr std::size_t kShortNameUnits = 240;
inline constexpr std::size_t kOwnerBytes = 1 + 8;  // the table tag and the owner id
inline constexpr std::size_t kIndexKeyMaxBytes = kOwnerBytes + 2 * kShortNameUnits + 8;

enum class Table : char { kMeta = 'M', kNodes = 'N', kKeys = 'K', kValues = 'V', kChanges = 'C' };

inline constexpr char kMetaFormat[] = "Mformat";
inline constexpr char kMetaNextId[] = "Mnext-id";

// A key of the 'N', 'K' or 'V' table, built in place (no allocation on the read path). A node's
// key is its id with an empty name.
class IndexKey {
 public:
  IndexKey(Table table, std::uint64_t owner, std::u16string_view name);

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool long_form() const { return size_ == kIndexKeyMaxBytes; }

  // The first key of `owner`'s range in `table`: every key of `owner` there sorts at or after it.
  static IndexKey RangeStart(Table table, std::uint64_t owner) {
    return IndexKey(table, owner, std::u16string_view());
  }

 private:
  char bytes_[kIndexKeyMaxBytes];
  std::size_t size_;
};

// Whether a raw key belongs to `owner` in `table`, and whether it is in the long form.
bool IndexKeyHasOwner(const void* key, std::size_t size, Table table, std::uint64_t owner);
inline bool IndexKeyIsLong(std::size_t size) { return size == kIndexKeyMaxBytes; }

void PutU16(std::string& out, std::uint16_t v);
void PutU32(std::string& out, std::uint32_t v);
void PutU64(std::string& out, std::uint64_t v);
std::uint32_t GetU32(const void* p);
std::uint64_t GetU64(const void* p);
std::uint16_t GetU16(const void* p);
// The u64 inside keys.
void WriteBigEndian(char* out, std::uint64_t v);
std::uint64_t ReadBigEndian(const void* in);

// Format 2: `data` followed by its checksum under `key`, ready to be stored.
std::string WithChecksum(const void* key, std::size_t key_size, std::string data);

// Format 2: whether the stored `size` bytes at `data` end in the right checksum under `key`;
// `*payload_size` receives the size of the data before it.
bool ChecksumHolds(const void* key, std::size_t key_size, const void* data, std::size_t size,
                   std::size_t* payload_size);

// A "keys" record: the child id and the name as written.
struct KeyRecord {
  std::uint64_t id;
  std::u16string name;
};
std::string EncodeKeyRecord(std::uint64_t id, std::u16string_view name);
bool DecodeKeyRecord(const void* data, std::size_t size, KeyRecord* out);

// A "nodes" record.
std::string EncodeNodeRecord(std::uint64_t parent, std::u16string_view name);

// A "values" record, viewed in place.
struct ValueRecord {
  std::uint32_t type;
  std::u16string name;
  const unsigned char* data;
  std::size_t size;
};
std::string EncodeValueRecord(std::uint32_t type, std::u16string_view name, const void* data,
                              std::size_t size);
bool DecodeValueRecord(const void* data, std::size_t size, ValueRecord* out);
// Only the type and data, without copying the name.
bool DecodeValueData(const void* data, std::size_t size, std::uint32_t* type,
                     const unsigned char** bytes, std::size_t* byte_count);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_RECORDS_RECORDS_H_
