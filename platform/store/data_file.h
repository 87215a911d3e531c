// What an LMDB data file says of itself in its two meta pages, read with pread and checked before
// the file is ever mapped: a file shorter than its meta pages say would end in SIGBUS on the first
// touch of a missing page, so it is refused instead.
//
// The layout (LMDB's, on a 64-bit machine; integers in the machine's byte order): a page starts
// with a 16-byte header (u64 page number, u16 padding, u16 flags, u16 lower and u16 upper bound).
// Pages 0 and 1 are meta pages; after the header each holds u32 magic 0xBEEFC0DE, u32 data version
// 1, u64 fixed address, u64 map size, two 48-byte database records (the free-page tree, whose
// first u32 is the page size, then the main tree), u64 last page in use and u64 transaction id.
// The valid meta page with the higher transaction id is the current one. A database record is
// u32 padding, u16 flags, u16 depth, u64 branch pages, u64 leaf pages, u64 overflow pages, u64
// entries, u64 root page (all ones: an empty tree).
#ifndef ORVANTA_PLATFORM_STORE_DATA_FILE_H_
#define ORVANTA_PLATFORM_STORE_DATA_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvanta/platform.h"

namespace orvanta::store {

inline constexpr std::size_t kPageHeaderBytes = 16;
inline constexpr std::size_t kMetaBytes = kPageHeaderBytes + 136;  // header and meta record
inline constexpr std::uint64_t kNoPage = ~std::uint64_t{0};

struct TreeRecord {
  std::uint16_t flags;
  std::uint16_t depth;
  std::uint64_t branch_pages;
  std::uint64_t leaf_pages;
  std::uint64_t overflow_pages;
  std::uint64_t entries;
  std::uint64_t root;  // kNoPage: empty
};

struct MetaPage {
  std::uint32_t page_size;
  std::uint64_t last_page;
  std::uint64_t txnid;
  TreeRecord free_tree;
  TreeRecord main_tree;
};

// Reads a meta page image of `size` bytes (at least kMetaBytes). False when it is no valid meta
// page: wrong magic or version, or a page size that is not a power of two from 512 to 65,536.
bool ParseMetaPage(const unsigned char* page, std::size_t size, MetaPage* meta);

// Picks the current meta page of a whole file image (both meta pages must be in it).
bool PickMetaPage(const unsigned char* file, std::size_t size, MetaPage* meta);

// Checks the data file open as `fd` (named `path` in messages): both meta pages, at least one of
// them valid, and the file as long as the current one says it is. ERROR_FILE_NOT_FOUND for an empty
// file (a hive that LMDB has not laid out yet), ERROR_BADDB with `problem` for anything wrong,
// else ERROR_SUCCESS with `meta` filled.
LONG CheckDataFile(int fd, const std::string& path, MetaPage* meta, std::string* problem);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_DATA_FILE_H_
