// A check of a hive's data file that trusts nothing in it: the B-trees walked page by page with
// every number and offset checked before it is used, then every record decoded, its checksum
// checked (format 2), and the key tree checked for consistency. It never maps the file and never
// goes through LMDB, so a damaged or crafted file can neither crash it nor keep it walking: every
// page is visited at most once, no tree is followed deeper than LMDB itself would go, and no
// step recurses.
#ifndef ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_H_
#define ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orvanta/platform.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/layout/data_file.h"

namespace orvanta::store {

// The store maps a hive with 1 GiB, so no sound data file is larger.
inline constexpr std::size_t kMaxHiveFileBytes = std::size_t{1} << 30;

// One thing wrong. It names the key it belongs to when that key's path can be rebuilt from the
// node and sub-key records, else only the page it was found on.
struct HiveDamage {
  bool at_key = false;
  std::u16string key;  // with at_key: the path below the root, names as written ("" the root)
  bool at_value = false;
  std::u16string value;          // with at_value: the value's name, as written
  std::uint64_t page = kNoPage;  // where it was found, or kNoPage when no one page holds it
  std::string what;              // what is wrong, in words (ASCII, no text taken from the file)
};

struct HiveReport {
  bool lmdb = false;          // the file is an LMDB data file (a valid meta page)
  bool empty = false;         // holds no records: a hive not laid out yet
  bool incomplete = false;    // memory ran out, so the check stopped early
  std::uint32_t format = 0;   // the format record's version, 0 when there is none
  bool txnid_known = false;   // both meta pages are valid and as LMDB's commits leave them
  std::uint64_t txnid = 0;    // with txnid_known: the transaction of the current meta page
  std::uint64_t pages = 0;    // pages of the main tree: branch, leaf and overflow
  std::uint64_t records = 0;  // entries of the main tree
  std::uint64_t keys = 0;     // node records
  std::uint64_t values = 0;   // value records
  std::vector<HiveDamage> damages;

  bool clean() const { return damages.empty() && !incomplete; }
};

// Verifies the data file image of `size` bytes at `bytes`.
HiveReport VerifyHiveImage(const unsigned char* bytes, std::size_t size);

// Reads the data file `name` (kDataFile, kSnapshotFile) of the checked hive folder `folder` into
// memory and verifies it. The file is opened without following a symbolic link and checked as a
// hive file; it is read, never mapped, so a file that shrinks meanwhile cannot end the process
// with SIGBUS, and one larger than kMaxHiveFileBytes is refused. A file that a writer committed to
// while it was read is read again. ERROR_FILE_NOT_FOUND when the file does not exist; another
// error with `problem` when it cannot be trusted or read, or (ERROR_BADDB) when the loaded LMDB
// writes a layout other than data_file.h's; else ERROR_SUCCESS with `report`.
LONG VerifyHiveFile(const HiveFolder& folder, const char* name, HiveReport* report,
                    std::string* problem);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_H_
