/*
 * Checks a hive's LMDB data file by reading it whole into memory and parsing the copy. A read that
 * may have overlapped a commit is repeated; the bytes then pass through the meta pages, the main
 * tree, the free-page tree, the free list and last the records. One PageClaims is shared by both
 * tree walks and the free-list check, so the walks must come first for a clash to be blamed on the
 * free list. Findings collect in the HiveReport, while the returned status tells whether the file
 * could be read.
 */
#include "platform/store/verify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/errors.h"
#include "platform/store/verify_records.h"
#include "platform/store/verify_tree.h"

namespace orvanta::store {
namespace {

using std::to_string;
using verify::PageClaims;

constexpr int kReadAttempts = 3;

void Damage(HiveReport* report, std::uint64_t page, std::string what) {
  report->damages.push_back(verify::DamageAt(page, std::move(what)));
}

// The bytes lie somewhere inside a page and need not be aligned for a 64-bit load, hence the copy.
// The value is taken in the machine's own byte order, as LMDB writes it.
std::uint64_t LoadU64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Every page that the free-page tree lists lies within the file, is listed once, and is used by
// neither tree: LMDB would hand it out again and overwrite what uses it.
void CheckFreeList(const verify::Image& image, const std::vector<verify::TreeEntry>& entries,
                   PageClaims* claims, HiveReport* report) {
  for (const verify::TreeEntry& entry : entries) {
    // A record is a row of 8-byte slots: a count, then that many page numbers. 24 bytes make 3
    // slots, so the count may be 2 at most. Testing `slots == 0` first keeps `slots - 1` from
    // wrapping.
    std::size_t slots = entry.data.size() / 8;
    std::uint64_t count = slots == 0 ? 0 : LoadU64(entry.data.data());
    if (entry.data.size() % 8 != 0 || slots == 0 || count > slots - 1) {
      Damage(report, entry.page, "free-page tree: a record that is no list of pages");
      continue;
    }
    for (std::size_t i = 1; i <= count; ++i) {
      std::uint64_t page = LoadU64(entry.data.data() + 8 * i);
      const char* problem = image.PageProblem(page);
      if (problem == nullptr) {
        // Claim answers with the owner the page had before. After kNone, `continue` moves on to
        // the next page number; the other cases leave the switch with a text that completes the
        // message below.
        switch (claims->Claim(page, PageClaims::Owner::kFreeList)) {
          case PageClaims::Owner::kNone:
            continue;
          case PageClaims::Owner::kMainTree:
            problem = "the main tree uses";
            break;
          case PageClaims::Owner::kFreeTree:
            problem = "the free-page tree itself uses";
            break;
          case PageClaims::Owner::kFreeList:
            problem = "it lists twice";
            break;
        }
      }
      Damage(report, entry.page,
             "free-page tree: lists page " + to_string(page) + " as free, which " + problem);
    }
  }
}

void Verify(const unsigned char* bytes, std::size_t size, HiveReport* report) {
  if (size == 0) {
    report->empty = true;  // made, but not laid out by LMDB yet
    return;
  }
  MetaPage metas[kMetaPages];
  if (!ParseMetaPage(bytes, size, &metas[0])) {
    Damage(report, kNoPage, "not an LMDB data file: page 0 is no meta page");
    return;
  }
  report->lmdb = true;
  std::uint32_t page_size = metas[0].page_size;
  // The size test comes first so that `size - page_size` cannot wrap in a file shorter than one
  // page.
  bool second = size >= page_size && ParseMetaPage(bytes + page_size, size - page_size, &metas[1]);
  if (!second) {
    Damage(report, 1, "no valid meta page");
  } else if (metas[1].page_size != page_size) {
    Damage(report, 1, "its page size differs from page 0's");
    // From here on page 1 counts as absent: its header is not read and it cannot be chosen as
    // current.
    second = false;
  }
  for (std::uint64_t number = 0; number < (second ? kMetaPages : 1); ++number) {
    std::uint64_t said = ReadPageHeader(bytes + number * page_size).number;
    if (said != number)
      Damage(report, number, "the page's header calls it page " + to_string(said));
  }
  // The higher transaction id marks the later commit: ids 7 and 8 choose page 1. A tie, or an
  // unusable page 1, leaves page 0.
  std::uint64_t current = second && metas[1].txnid > metas[0].txnid ? 1 : 0;
  const MetaPage& meta = metas[current];
  // Rounded down: 10000 bytes at 4096 a page are 2 whole pages, and the 1808 bytes left over are
  // reported but not counted as a page.
  std::uint64_t file_pages = size / page_size;
  if (size % page_size != 0) {
    Damage(report, kNoPage, "the file ends inside a page, after " + to_string(size) + " bytes");
  }
  if (meta.last_page < kMetaPages - 1) {
    Damage(report, current, "its last page in use is page " + to_string(meta.last_page));
  } else if (meta.last_page >= file_pages) {
    Damage(report, current,
           "it says pages up to " + to_string(meta.last_page) + " are in use, but the file holds " +
               to_string(file_pages) + ": it was cut short");
  }
  if (meta.main_tree.flags != 0) {
    Damage(report, current,
           "the main tree has flags " + to_string(meta.main_tree.flags) +
               "; a hive's main tree has none");
  }
  if ((meta.free_tree.flags & kIntegerKeys) == 0) {
    Damage(report, current, "the free-page tree is not marked as having integer keys");
  }

  verify::Image image{bytes, size, page_size, meta.last_page, file_pages};
  // Covers the pages that are both in use and in the file: last page 9 in a file of 20 pages gives
  // 10, last page 30 gives 20. Comparing before adding 1 keeps a damaged last_page from wrapping.
  PageClaims claims(meta.last_page < file_pages ? meta.last_page + 1 : file_pages);
  verify::TreeWalk main_tree;
  verify::TreeWalk free_tree;
  verify::WalkTree(image, meta.main_tree, "main tree", false, PageClaims::Owner::kMainTree, &claims,
                   &main_tree, &report->damages);
  verify::WalkTree(image, meta.free_tree, "free-page tree", true, PageClaims::Owner::kFreeTree,
                   &claims, &free_tree, &report->damages);
  CheckFreeList(image, free_tree.entries, &claims, report);
  report->pages = main_tree.branch_pages + main_tree.leaf_pages + main_tree.overflow_pages;
  report->records = main_tree.entries.size();
  // A tree without a root has no records to check. This test follows the walks so that the
  // free-page tree of an empty hive is examined too.
  if (meta.main_tree.root == kNoPage) {
    report->empty = true;  // laid out by LMDB, but not by the store yet
    return;
  }
  verify::CheckRecords(main_tree.entries, report);
}

// Reads the whole file open as `fd` into `image`, up to kMaxHiveFileBytes. Its size is only a
// hint: the file may grow or shrink while it is read.
LONG ReadWhole(int fd, const std::string& path, std::vector<unsigned char>* image,
               std::string* problem) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *problem = path + ": cannot examine: " + std::strerror(errno);
    return ERROR_READ_FAULT;
  }
  auto hint = static_cast<std::uint64_t>(info.st_size);
  std::string too_large =
      path + ": larger than any hive can be (" + to_string(kMaxHiveFileBytes >> 20) + " MiB)";
  if (hint > kMaxHiveFileBytes) {
    *problem = std::move(too_large);
    return ERROR_BADDB;
  }
  // One byte more than the file is said to hold, to see that it ends there.
  image->resize(hint + 1);
  // For a file of 8192 bytes the buffer has 8193: once 8192 are read, the next read asks for one
  // more byte and gets 0, which ends the loop. A full buffer therefore means that the file has
  // grown.
  std::size_t used = 0;
  for (;;) {
    if (used == image->size()) {
      if (used > kMaxHiveFileBytes) {
        *problem = std::move(too_large);
        return ERROR_BADDB;
      }
      // Doubles, up to one byte over the limit. Filling that extra byte proves the file too large,
      // while one of exactly kMaxHiveFileBytes still passes.
      image->resize(used < kMaxHiveFileBytes / 2 ? 2 * used : kMaxHiveFileBytes + 1);
    }
    ssize_t n = pread(fd, image->data() + used, image->size() - used, static_cast<off_t>(used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *problem = path + ": cannot read: " + std::strerror(errno);
      return ERROR_READ_FAULT;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  image->resize(used);
  return ERROR_SUCCESS;
}

// Whether the meta pages in `image` are still those of the file: if they are, no writer committed
// while the file was read, and every page of the current tree was read as it is.
bool MetaPagesUnchanged(int fd, const std::vector<unsigned char>& image) {
  MetaPage meta;
  if (!ParseMetaPage(image.data(), image.size(), &meta)) return true;  // nothing to go by
  for (std::uint64_t number = 0; number < kMetaPages; ++number) {
    std::size_t offset = number * meta.page_size;
    if (image.size() < offset + kMetaBytes) break;
    unsigned char now[kMetaBytes];
    // A failed or short read counts as a change too, which makes the caller read the file again.
    // LMDB writes the meta page last in a commit, so this comparison has to follow the reading of
    // the whole file.
    if (pread(fd, now, sizeof now, static_cast<off_t>(offset)) !=
            static_cast<ssize_t>(sizeof now) ||
        std::memcmp(now, image.data() + offset, sizeof now) != 0) {
      return false;
    }
  }
  return true;
}

// A failure to read ends this at once; a changed meta page leads to another attempt, up to
// kReadAttempts in all. `*report` is not touched until a read has passed the comparison.
LONG ReadAndVerify(int fd, const std::string& path, HiveReport* report, std::string* problem) {
  std::vector<unsigned char> image;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (LONG status = ReadWhole(fd, path, &image, problem)) return status;
    if (MetaPagesUnchanged(fd, image)) {
      *report = VerifyHiveImage(image.data(), image.size());
      return ERROR_SUCCESS;
    }
  }
  *problem = path + ": written to each time it was read; check it again when it is quiet";
  return ERROR_READ_FAULT;
}

}  // namespace

HiveReport VerifyHiveImage(const unsigned char* bytes, std::size_t size) {
  HiveReport report;
  try {
    Verify(bytes, size, &report);
  } catch (const std::bad_alloc&) {
    // What was found before memory ran out stays in the report; the mark warns that a short list
    // of damages proves nothing.
    report.incomplete = true;
  }
  return report;
}

// ERROR_SUCCESS means that the file was read, not that it is sound: damage is told in `*report`
// alone. A missing file is the one failure that leaves `*problem` unset.
LONG VerifyHiveFile(const HiveFolder& folder, const char* name, HiveReport* report,
                    std::string* problem) {
  files::Problem refused;
  // O_NONBLOCK: a FIFO planted in the file's place must not hang the open.
  int fd = folder.OpenFile(name, O_RDONLY | O_NONBLOCK, false, &refused);
  if (fd < 0) {
    if (refused.error == ENOENT) return ERROR_FILE_NOT_FOUND;
    *problem = refused.text;
    // An error of 0 is a refusal without a system error behind it, so there is nothing to
    // translate.
    return refused.error == 0 ? ERROR_ACCESS_DENIED
                              : TranslateError(refused.error, Direction::kRead);
  }
  std::string path = folder.path() + "/" + name;
  std::string out_of_memory = path + ": not enough memory to read it";  // made while there is
  LONG status;
  try {
    status = ReadAndVerify(fd, path, report, problem);
  } catch (const std::bad_alloc&) {
    *problem = std::move(out_of_memory);
    status = ERROR_NOT_ENOUGH_MEMORY;
  }
  close(fd);
  return status;
}

}  // namespace orvanta::store
