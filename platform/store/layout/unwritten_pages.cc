#include "platform/store/layout/unwritten_pages.h"

#include <cstring>
#include <vector>

namespace orvanta::store {
namespace {

// More pages past the end than any commit lets go of: a file cut short, not pages unwritten.
constexpr std::uint64_t kMostUnwritten = std::uint64_t{1} << 20;

std::uint64_t LoadU64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

class FreeListWalk {
 public:
  FreeListWalk(int fd, const MetaPage& meta, std::uint64_t file_pages)
      : fd_(fd), meta_(meta), file_pages_(file_pages), page_(meta.page_size),
        missing_(meta.last_page + 1 - file_pages, false) {}

  bool Covers() {
    std::vector<std::uint64_t> pending;
    if (meta_.free_tree.root != kNoPage) pending.push_back(meta_.free_tree.root);
    std::uint64_t visited = 0;
    while (!pending.empty()) {
      std::uint64_t number = pending.back();
      pending.pop_back();
      // A tree page is written whenever it is in use, and a sound tree visits each once.
      if (++visited > file_pages_ || !Visit(number, &pending)) return false;
    }
    for (bool listed : missing_) {
      if (!listed) return false;
    }
    return true;
  }

 private:
  bool Visit(std::uint64_t number, std::vector<std::uint64_t>* pending) {
    const std::size_t size = meta_.page_size;
    if (number < kMetaPages || number >= file_pages_ ||
        !ReadAll(fd_, page_.data(), size, static_cast<off_t>(number * size))) {
      return false;
    }
    PageHeader header = ReadPageHeader(page_.data());
    std::uint16_t kind = header.flags & kPageKindMask;
    bool branch = kind == kPageBranch;
    if (header.number != number || (!branch && kind != kPageLeaf) ||
        !PageBoundsValid(header, size)) {
      return false;
    }
    std::vector<std::uint64_t> lists;  // the overflow pages of this leaf's lists, read after it
    for (std::size_t i = 0; i < NodeCount(header); ++i) {
      PageNode node;
      if (!ReadPageNode(page_.data(), size, header, i, branch, &node)) return false;
      if (branch) {
        pending->push_back(node.child);
      } else if ((node.flags & kNodeBigData) != 0) {
        if (!ReadBigList(OverflowPageOf(page_.data(), node), node.data_size)) return false;
      } else {
        Mark(page_.data() + node.data_offset, node.data_size);
      }
    }
    return true;
  }

  // A list too long for its leaf, in the overflow pages from `first` on.
  bool ReadBigList(std::uint64_t first, std::uint32_t bytes) {
    std::uint64_t pages = OverflowPagesFor(bytes, meta_.page_size);
    if (first < kMetaPages || first >= file_pages_ || pages > file_pages_ - first) return false;
    std::vector<unsigned char> list(bytes);
    const auto at = static_cast<off_t>(first * meta_.page_size + kPageHeaderBytes);
    if (!ReadAll(fd_, list.data(), bytes, at)) return false;
    Mark(list.data(), bytes);
    return true;
  }

  // A free-page list: a u64 count, then that many u64 page numbers.
  void Mark(const unsigned char* list, std::size_t bytes) {
    if (bytes < sizeof(std::uint64_t)) return;
    std::uint64_t count = LoadU64(list);
    std::uint64_t room = bytes / sizeof(std::uint64_t) - 1;
    for (std::uint64_t i = 1; i <= count && i <= room; ++i) {
      std::uint64_t page = LoadU64(list + i * sizeof(std::uint64_t));
      if (page >= file_pages_ && page <= meta_.last_page) missing_[page - file_pages_] = true;
    }
  }

  int fd_;
  const MetaPage& meta_;
  std::uint64_t file_pages_;
  std::vector<unsigned char> page_;
  std::vector<bool> missing_;
};

}  // namespace

bool PagesPastTheEndAreFree(int fd, const MetaPage& meta, std::uint64_t file_pages) {
  if (meta.last_page == kNoPage || file_pages < kMetaPages) return false;
  if (file_pages > meta.last_page) return true;
  if (meta.last_page - file_pages >= kMostUnwritten) return false;
  return FreeListWalk(fd, meta, file_pages).Covers();
}

}  // namespace orvanta::store
