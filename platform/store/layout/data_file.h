// What an LMDB data file says of itself in its two meta pages, read with pread and checked before
// the file is ever mapped: a file shorter than its meta pages say would end in SIGBUS on the first
// touch of a missing page, so it is refused instead, unless the pages it lacks are free pages that
// were never written (unwritten_pages.h).
//
// The layout (LMDB's, on a 64-bit machine; integers in the machine's byte order): a page starts
// with a 16-byte header (u64 page number, u16 padding, u16 flags, u16 lower and u16 upper bound).
// Pages 0 and 1 are meta pages; after the header each holds u32 magic 0xBEEFC0DE, u32 data version
// 1, u64 fixed address, u64 map size, two 48-byte database records (the free-page tree, whose
// first u32 is the page size, then the main tree), u64 last page in use and u64 transaction id.
// The valid meta page with the higher transaction id is the current one (see meta_pages.h for
// what else the two say of each other). A database record is
// u32 padding, u16 flags, u16 depth, u64 branch pages, u64 leaf pages, u64 overflow pages, u64
// entries, u64 root page (all ones: an empty tree).
//
// Every other page belongs to one of the two B-trees (or is free). Its header's flags say which
// kind it is (kPageBranch, kPageLeaf, kPageOverflow). On a branch or leaf page, u16 offsets of its
// nodes (from the page's start, in key order) follow the header up to `lower`; the nodes
// themselves lie from `upper` to the end of the page, in any order. A node is u16 lo, u16 hi,
// u16 flags, u16 key size, then the key's bytes (at most kMaxKeyBytes). In a branch node lo, hi
// and flags together are the child's page number (lo | hi << 16 | flags << 32) and nothing
// follows the key; the first node of a branch page has an empty key, standing for everything
// below the second. In a leaf node lo | hi << 16 is the data's size, and the data follows the
// key, or with kNodeBigData a u64 page number in its place: the data then starts after the header
// of that overflow page, whose u32 in place of lower and upper is its count of pages (the data
// runs on through the ones after it). Keys compare byte by byte, a shorter key first when one is
// the start of the other; in a tree with integer keys (the free-page tree) as u64 numbers. A tree
// is at most kMaxTreeDepth pages deep, as LMDB's cursors hold no more.
//
// The free-page tree's records are keyed by the u64 transaction that freed the pages; the data
// is a u64 count and that many u64 page numbers (room for more may follow, left unused).
//
// This layout is LMDB's private one, not part of its interface: it is that of every LMDB 0.9.x
// (data version 1), and LMDB 1.0 changes it. The build refuses any other lmdb.h, and the store
// refuses to open a hive with a loaded library of any other version (lmdb_version.h). Before the
// range is widened, every constant here must be checked against the new version's mdb.c.
#ifndef ORVANTA_PLATFORM_STORE_LAYOUT_DATA_FILE_H_
#define ORVANTA_PLATFORM_STORE_LAYOUT_DATA_FILE_H_

#include <lmdb.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvanta/platform.h"

namespace orvanta::store {

// The LMDB version whose layout this is, in any of its patch releases.
inline constexpr int kLayoutLmdbMajor = 0;
inline constexpr int kLayoutLmdbMinor = 9;

// Whether LMDB version major.minor writes the layout described here.
constexpr bool LayoutKnows(int major, int minor) {
  return major == kLayoutLmdbMajor && minor == kLayoutLmdbMinor;
}

static_assert(LayoutKnows(MDB_VERSION_MAJOR, MDB_VERSION_MINOR),
              "data_file.h describes the data format of LMDB 0.9.x (data version 1); check its "
              "constants against this LMDB's mdb.c before widening LayoutKnows");
static_assert(sizeof(void*) == 8, "data_file.h describes LMDB's layout on a 64-bit machine");

inline constexpr std::size_t kPageHeaderBytes = 16;
inline constexpr std::size_t kMetaBytes = kPageHeaderBytes + 136;  // header and meta record
inline constexpr std::uint64_t kNoPage = ~std::uint64_t{0};
inline constexpr std::uint64_t kMetaPages = 2;  // pages 0 and 1

// Page kinds, in a page header's flags.
inline constexpr std::uint16_t kPageBranch = 0x01;
inline constexpr std::uint16_t kPageLeaf = 0x02;
inline constexpr std::uint16_t kPageOverflow = 0x04;
inline constexpr std::uint16_t kPageMeta = 0x08;
inline constexpr std::uint16_t kPageLeaf2 = 0x20;  // fixed-size duplicates: never in a hive
inline constexpr std::uint16_t kPageSub = 0x40;    // a duplicates sub-page: never in a hive
inline constexpr std::uint16_t kPageKindMask =
    kPageBranch | kPageLeaf | kPageOverflow | kPageMeta | kPageLeaf2 | kPageSub;
// LMDB's marks for pages in memory (dirty, loose, kept), which a page written out may still carry.
// No other bit has a meaning.
inline constexpr std::uint16_t kPageMarks = 0x10 | 0x4000 | 0x8000;

// Node flags of a leaf node. Sub-databases and duplicates never occur in a hive.
inline constexpr std::uint16_t kNodeBigData = 0x01;
inline constexpr std::uint16_t kNodeSubData = 0x02;
inline constexpr std::uint16_t kNodeDupData = 0x04;

inline constexpr std::size_t kNodeHeaderBytes = 8;
inline constexpr std::size_t kMaxKeyBytes = 511;
inline constexpr std::size_t kMaxTreeDepth = 32;

// A tree record's flag for integer keys, which the free-page tree has.
inline constexpr std::uint16_t kIntegerKeys = 0x08;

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
// page: not marked as one, wrong magic or version, or a page size that is not a power of two from
// 512 to 65,536.
bool ParseMetaPage(const unsigned char* page, std::size_t size, MetaPage* meta);

// Picks the current meta page of a whole file image (both meta pages must be in it).
bool PickMetaPage(const unsigned char* file, std::size_t size, MetaPage* meta);

struct PageHeader {
  std::uint64_t number;  // the page's own idea of its number
  std::uint16_t flags;
  std::uint16_t lower;  // branch and leaf pages
  std::uint16_t upper;
  std::uint32_t overflow_pages;  // overflow pages: how many, this one included
};

// The header of the page at `page` (at least kPageHeaderBytes).
PageHeader ReadPageHeader(const unsigned char* page);

// One node of a branch or leaf page, as offsets from the page's start.
struct PageNode {
  std::uint16_t flags;  // leaf nodes
  std::size_t key_offset;
  std::size_t key_size;
  std::uint64_t child;      // branch nodes: the child's page number
  std::size_t data_offset;  // leaf nodes: the inline data, or the overflow page's number
  std::uint32_t data_size;  // leaf nodes: the data's size, wherever it is
};

// The number of nodes of a branch or leaf page whose bounds `header` passes PageBoundsValid.
inline std::size_t NodeCount(const PageHeader& header) {
  return (header.lower - kPageHeaderBytes) / 2;
}

// Whether a branch or leaf page's lower and upper bounds fit a page of `page_size` bytes: offsets
// from the end of the header up to `lower`, nodes from `upper` to the end of the page.
bool PageBoundsValid(const PageHeader& header, std::size_t page_size);

// Reads node `index` (below NodeCount) of the branch (`branch`) or leaf page at `page`, of
// `page_size` bytes with bounds that PageBoundsValid passed. False when the node, its key or its
// inline data (or overflow page number) does not lie wholly between `upper` and the page's end.
bool ReadPageNode(const unsigned char* page, std::size_t page_size, const PageHeader& header,
                  std::size_t index, bool branch, PageNode* node);

// Reads `size` bytes at `offset` of the file open as `fd` with pread, all of them or false.
bool ReadAll(int fd, unsigned char* out, std::size_t size, off_t offset);

// The page number stored in a kNodeBigData leaf node.
std::uint64_t OverflowPageOf(const unsigned char* page, const PageNode& node);

// How many overflow pages data of `size` bytes needs: a page header, then the data.
std::uint64_t OverflowPagesFor(std::uint64_t size, std::uint32_t page_size);

// Checks the data file open as `fd` (named `path` in messages): both meta pages valid and as
// LMDB's commits leave them (meta_pages.h), and the file as long as the current one says it is,
// or ending early before free pages alone.
// ERROR_FILE_NOT_FOUND for an empty file (a hive that LMDB has not laid out yet), ERROR_BADDB with
// `problem` for anything wrong (ERROR_NOT_ENOUGH_MEMORY when it could not be checked), else
// ERROR_SUCCESS with `meta` filled.
LONG CheckDataFile(int fd, const std::string& path, MetaPage* meta, std::string* problem);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_LAYOUT_DATA_FILE_H_
