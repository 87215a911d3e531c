#include "platform/store/layout/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform/store/layout/meta_pages.h"
#include "platform/store/layout/unwritten_pages.h"

namespace orvanta::store {
namespace {

constexpr std::uint32_t kMagic = 0xBEEFC0DEu;
constexpr std::uint32_t kDataVersion = 1;  // that of every LMDB 0.9.x (LayoutKnows)
constexpr std::size_t kMetaRecord = kPageHeaderBytes;  // where the meta record starts
constexpr std::size_t kTreeRecordBytes = 48;

template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

TreeRecord LoadTree(const unsigned char* p) {
  return TreeRecord{Load<std::uint16_t>(p + 4),  Load<std::uint16_t>(p + 6),
                    Load<std::uint64_t>(p + 8),  Load<std::uint64_t>(p + 16),
                    Load<std::uint64_t>(p + 24), Load<std::uint64_t>(p + 32),
                    Load<std::uint64_t>(p + 40)};
}

// The highest key of the free-page tree of `meta` in the file open as `fd`, read down the last node
// of each page into `page` (a page's room); none when the tree is empty. False when a page on the
// way is not one that the tree can hold (`meta`'s file length already checked).
bool NewestFreed(int fd, const MetaPage& meta, unsigned char* page,
                 std::optional<std::uint64_t>* newest) {
  *newest = std::nullopt;
  std::uint64_t number = meta.free_tree.root;
  if (number == kNoPage) return true;
  for (std::size_t depth = 0; depth < kMaxTreeDepth; ++depth) {
    if (number < kMetaPages || number > meta.last_page ||
        !ReadAll(fd, page, meta.page_size, static_cast<off_t>(number * meta.page_size))) {
      return false;
    }
    PageHeader header = ReadPageHeader(page);
    std::uint16_t kind = header.flags & kPageKindMask;
    bool branch = kind == kPageBranch;
    PageNode node;
    if (header.number != number || (!branch && kind != kPageLeaf) ||
        !PageBoundsValid(header, meta.page_size) || NodeCount(header) == 0 ||
        !ReadPageNode(page, meta.page_size, header, NodeCount(header) - 1, branch, &node)) {
      return false;
    }
    if (branch) {
      number = node.child;
      continue;
    }
    if (node.key_size != sizeof(std::uint64_t)) return false;
    *newest = Load<std::uint64_t>(page + node.key_offset);
    return true;
  }
  return false;
}

}  // namespace

bool ReadAll(int fd, unsigned char* out, std::size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = pread(fd, out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool ParseMetaPage(const unsigned char* page, std::size_t size, MetaPage* meta) {
  if (size < kMetaBytes) return false;
  if ((ReadPageHeader(page).flags & kPageMeta) == 0) return false;
  const unsigned char* m = page + kMetaRecord;
  if (Load<std::uint32_t>(m) != kMagic || Load<std::uint32_t>(m + 4) != kDataVersion) return false;
  const unsigned char* trees = m + 24;
  meta->free_tree = LoadTree(trees);
  meta->main_tree = LoadTree(trees + kTreeRecordBytes);
  meta->page_size = Load<std::uint32_t>(trees);  // kept in the free tree's padding
  meta->last_page = Load<std::uint64_t>(trees + 2 * kTreeRecordBytes);
  meta->txnid = Load<std::uint64_t>(trees + 2 * kTreeRecordBytes + 8);
  std::uint32_t ps = meta->page_size;
  return ps >= 512 && ps <= 65536 && (ps & (ps - 1)) == 0;
}

bool PickMetaPage(const unsigned char* file, std::size_t size, MetaPage* meta) {
  MetaPage first;
  if (!ParseMetaPage(file, size, &first)) return false;
  *meta = first;
  MetaPage second;
  if (size >= first.page_size &&
      ParseMetaPage(file + first.page_size, size - first.page_size, &second) &&
      second.page_size == first.page_size && second.txnid > first.txnid) {
    *meta = second;
  }
  return true;
}

PageHeader ReadPageHeader(const unsigned char* page) {
  return PageHeader{Load<std::uint64_t>(page), Load<std::uint16_t>(page + 10),
                    Load<std::uint16_t>(page + 12), Load<std::uint16_t>(page + 14),
                    Load<std::uint32_t>(page + 12)};
}

bool PageBoundsValid(const PageHeader& header, std::size_t page_size) {
  return header.lower >= kPageHeaderBytes && (header.lower - kPageHeaderBytes) % 2 == 0 &&
         header.lower <= header.upper && header.upper <= page_size;
}

bool ReadPageNode(const unsigned char* page, std::size_t page_size, const PageHeader& header,
                  std::size_t index, bool branch, PageNode* node) {
  std::size_t offset = Load<std::uint16_t>(page + kPageHeaderBytes + 2 * index);
  if (offset < header.upper || offset % 2 != 0 || offset > page_size ||
      page_size - offset < kNodeHeaderBytes) {
    return false;
  }
  const unsigned char* n = page + offset;
  std::uint16_t lo = Load<std::uint16_t>(n);
  std::uint16_t hi = Load<std::uint16_t>(n + 2);
  std::uint16_t flags = Load<std::uint16_t>(n + 4);
  node->key_offset = offset + kNodeHeaderBytes;
  node->key_size = Load<std::uint16_t>(n + 6);
  node->data_offset = node->key_offset + node->key_size;
  if (node->data_offset > page_size) return false;
  if (branch) {
    node->flags = 0;
    node->child = lo | (std::uint64_t{hi} << 16) | (std::uint64_t{flags} << 32);
    node->data_size = 0;
    return true;
  }
  node->flags = flags;
  node->child = kNoPage;
  node->data_size = lo | (std::uint32_t{hi} << 16);
  std::size_t stored = (flags & kNodeBigData) != 0 ? sizeof(std::uint64_t) : node->data_size;
  return stored <= page_size - node->data_offset;
}

std::uint64_t OverflowPageOf(const unsigned char* page, const PageNode& node) {
  return Load<std::uint64_t>(page + node.data_offset);
}

std::uint64_t OverflowPagesFor(std::uint64_t size, std::uint32_t page_size) {
  return (kPageHeaderBytes - 1 + size) / page_size + 1;
}

LONG CheckDataFile(int fd, const std::string& path, MetaPage* meta, std::string* problem) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *problem = path + ": cannot examine: " + std::strerror(errno);
    return ERROR_BADDB;
  }
  if (info.st_size == 0) return ERROR_FILE_NOT_FOUND;
  auto file_size = static_cast<std::uint64_t>(info.st_size);
  unsigned char page[kMetaBytes];
  MetaPage first;
  if (file_size < kMetaBytes || !ReadAll(fd, page, sizeof page, 0) ||
      !ParseMetaPage(page, sizeof page, &first)) {
    *problem = path + ": not an LMDB data file (no valid first meta page)";
    return ERROR_BADDB;
  }
  // LMDB writes both meta pages when it lays a file out and keeps both valid from then on; it
  // would fall back to the older one of a pair with one damaged, which is an older state of the
  // hive, so a damaged one makes the whole file damaged, and so does a pair of transaction ids
  // that no commit leaves (meta_pages.h).
  MetaPage second;
  if (file_size < first.page_size + kMetaBytes ||
      !ReadAll(fd, page, sizeof page, static_cast<off_t>(first.page_size)) ||
      !ParseMetaPage(page, sizeof page, &second) || second.page_size != first.page_size) {
    *problem = path + ": damaged (its second meta page is not valid)";
    return ERROR_BADDB;
  }
  *meta = second.txnid > first.txnid ? second : first;
  std::uint64_t needed = 2 * std::uint64_t{meta->page_size};
  if (meta->last_page != kNoPage && meta->last_page < (~std::uint64_t{0} / meta->page_size) - 1) {
    std::uint64_t pages = meta->last_page + 1;
    if (pages * meta->page_size > needed) needed = pages * meta->page_size;
  } else {
    needed = ~std::uint64_t{0};
  }
  // Pages that a commit took and let go again are never written: a file may end before them.
  if (file_size < needed &&
      (file_size % meta->page_size != 0 ||
       !PagesPastTheEndAreFree(fd, *meta, file_size / meta->page_size))) {
    char text[160];
    std::snprintf(text, sizeof text,
                  ": truncated or damaged: %llu bytes, its meta page says at least %llu",
                  static_cast<unsigned long long>(file_size),
                  static_cast<unsigned long long>(needed));
    *problem = path + text;
    return ERROR_BADDB;
  }
  std::unique_ptr<unsigned char[]> page_room(new (std::nothrow) unsigned char[meta->page_size]);
  if (page_room == nullptr) {
    *problem = path + ": not enough memory to check it";
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  std::optional<std::uint64_t> newest;
  if (!NewestFreed(fd, *meta, page_room.get(), &newest)) {
    *problem = path + ": damaged (the free-page tree of its current meta page cannot be read)";
    return ERROR_BADDB;
  }
  if (std::string wrong = MetaPagesProblem(first, second, newest); !wrong.empty()) {
    *problem = path + ": damaged (" + wrong + ")";
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
