/*
 * Checks the bytes of an LMDB data file already in memory and gathers what is wrong in a
 * HiveReport. The meta pages supply the page size and the current tree roots; walking both trees
 * claims their pages, and the free list is then held against those claims. The free-page tree's
 * records serve twice more: they tell whether pages missing at the file's end were ever needed,
 * and their newest key helps to judge the transaction ids. Those steps must therefore follow the
 * walks. Damage past page 0 is noted and the check goes on.
 */
#include "platform/store/verify/verify.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/layout/meta_pages.h"
#include "platform/store/verify/verify_records.h"
#include "platform/store/verify/verify_tree.h"

namespace orvanta::store {
namespace {

using std::to_string;
using verify::PageClaims;

void Damage(HiveReport* report, std::uint64_t page, std::string what) {
  report->damages.push_back(verify::DamageAt(page, std::move(what)));
}

// Reads 8 bytes at `p`, aligned or not; the callers first make sure that there are as many.
std::uint64_t LoadU64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Every page that the free-page tree lists lies within the file, is listed once, and is used by
// neither tree: LMDB would hand it out again and overwrite what uses it. Or it lies past the file's
// end and before the last page in use: a page that a commit took and let go again, never written,
// marked in `unwritten` (from the file's end on).
void CheckFreeList(const verify::Image& image, const std::vector<verify::TreeEntry>& entries,
                   PageClaims* claims, std::vector<bool>* unwritten, HiveReport* report) {
  for (const verify::TreeEntry& entry : entries) {
    std::size_t slots = entry.data.size() / 8;
    std::uint64_t count = slots == 0 ? 0 : LoadU64(entry.data.data());
    // The first slot holds the count, which must fit in the slots after it: 32 bytes are 4 slots,
    // so a count of 3 passes and 4 is reported. A larger count may be used for no loop, as it
    // would read past the record.
    if (entry.data.size() % 8 != 0 || slots == 0 || count > slots - 1) {
      Damage(report, entry.page, "free-page tree: a record that is no list of pages");
      continue;
    }
    for (std::size_t i = 1; i <= count; ++i) {
      std::uint64_t page = LoadU64(entry.data.data() + 8 * i);
      // Bit i of `unwritten` stands for page file_pages + i. With 10 pages in the file and last
      // page 12, listing page 11 sets bit 1. Such a page is not claimed, since `claims` covers
      // pages inside the file.
      if (page >= image.file_pages && page <= image.last_page &&
          page - image.file_pages < unwritten->size()) {
        (*unwritten)[page - image.file_pages] = true;
        continue;
      }
      const char* problem = image.PageProblem(page);
      if (problem == nullptr) {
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

// The highest key among the free-page tree's records, none when it has none.
std::optional<std::uint64_t> NewestKey(const std::vector<verify::TreeEntry>& entries) {
  // Optional, so that a key of 0 is told apart from having no key.
  std::optional<std::uint64_t> newest;
  for (const verify::TreeEntry& entry : entries) {
    // LoadU64 would read past a shorter key.
    if (entry.key.size() != sizeof(std::uint64_t)) continue;  // reported by the walk
    std::uint64_t key = LoadU64(entry.key.data());
    // Takes the maximum rather than the last entry, so the result holds even if damage has put the
    // keys out of order: 5, 9, 7 gives 9.
    if (!newest || key > *newest) newest = key;
  }
  return newest;
}

void Verify(const unsigned char* bytes, std::size_t size, HiveReport* report) {
  if (size == 0) {
    report->empty = true;  // made, but not laid out by LMDB yet
    return;
  }
  MetaPage metas[kMetaPages];
  if (!ParseMetaPage(bytes, size, &metas[0])) {
    Damage(report, kNoPage, "not an LMDB data file: page 0 is no meta page");
    // Without page 0 there is no page size, and so no way to find the other pages.
    return;
  }
  report->lmdb = true;
  std::uint32_t page_size = metas[0].page_size;
  bool second = size >= page_size && ParseMetaPage(bytes + page_size, size - page_size, &metas[1]);
  if (!second) {
    Damage(report, 1, "no valid meta page");
  } else if (metas[1].page_size != page_size) {
    Damage(report, 1, "its page size differs from page 0's");
    // Keeps page 1 out of the header check, the choice of the current page and the comparison of
    // transaction ids below.
    second = false;
  }
  for (std::uint64_t number = 0; number < (second ? kMetaPages : 1); ++number) {
    std::uint64_t said = ReadPageHeader(bytes + number * page_size).number;
    if (said != number)
      Damage(report, number, "the page's header calls it page " + to_string(said));
  }
  std::uint64_t current = second ? CurrentMetaPage(metas[0], metas[1]) : 0;
  const MetaPage& meta = metas[current];
  std::uint64_t file_pages = size / page_size;
  if (size % page_size != 0) {
    Damage(report, kNoPage, "the file ends inside a page, after " + to_string(size) + " bytes");
  }
  if (meta.last_page < kMetaPages - 1) {
    Damage(report, current, "its last page in use is page " + to_string(meta.last_page));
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
  // The smaller of the pages in use and the pages in the file; the comparison precedes the
  // addition so that a huge last_page cannot wrap.
  PageClaims claims(meta.last_page < file_pages ? meta.last_page + 1 : file_pages);
  verify::TreeWalk main_tree;
  verify::TreeWalk free_tree;
  verify::WalkTree(image, meta.main_tree, "main tree", false, PageClaims::Owner::kMainTree, &claims,
                   &main_tree, &report->damages);
  verify::WalkTree(image, meta.free_tree, "free-page tree", true, PageClaims::Owner::kFreeTree,
                   &claims, &free_tree, &report->damages);
  // The file may end before the last page in use, but only where the pages were never written.
  std::vector<bool> unwritten(meta.last_page >= file_pages && meta.last_page != kNoPage
                                  ? std::min<std::uint64_t>(meta.last_page + 1 - file_pages,
                                                            std::uint64_t{1} << 20)
                                  : 0);
  // `unwritten` has a bit for each page from the file's end to the last in use, at most 1 << 20 of
  // them, so that a damaged last_page cannot demand a vast vector.
  CheckFreeList(image, free_tree.entries, &claims, &unwritten, report);
  // The file may be this short if the free list names each missing page. One bit still false means
  // that a page in use is gone; a size that differs means that the gap exceeded the cap, which is
  // reported without looking further.
  if (meta.last_page != kNoPage && meta.last_page >= file_pages &&
      (unwritten.size() != meta.last_page + 1 - file_pages ||
       std::find(unwritten.begin(), unwritten.end(), false) != unwritten.end())) {
    Damage(report, current,
           "it says pages up to " + to_string(meta.last_page) + " are in use, but the file holds " +
               to_string(file_pages) + ": it was cut short");
  }
  if (second) {
    // LMDB keys the free-page tree by the transaction that freed the pages, so its newest key can
    // be held against the ids in the meta pages. An empty string means that they agree.
    std::string wrong = MetaPagesProblem(metas[0], metas[1], NewestKey(free_tree.entries));
    report->txnid_known = wrong.empty();
    // Filled in even when the ids are in doubt; txnid_known tells whether to rely on it.
    report->txnid = meta.txnid;
    if (!wrong.empty()) Damage(report, kNoPage, std::move(wrong));
  }
  report->pages = main_tree.branch_pages + main_tree.leaf_pages + main_tree.overflow_pages;
  report->records = main_tree.entries.size();
  // Comes after the free-list and transaction id checks, so an empty hive gets those as well.
  if (meta.main_tree.root == kNoPage) {
    report->empty = true;  // laid out by LMDB, but not by the store yet
    return;
  }
  verify::CheckRecords(main_tree.entries, report);
}

}  // namespace

HiveReport VerifyHiveImage(const unsigned char* bytes, std::size_t size) {
  HiveReport report;
  try {
    Verify(bytes, size, &report);
  } catch (const std::bad_alloc&) {
    // Damages noted before memory ran out are kept, and the caller learns from this mark that
    // others may have gone unseen.
    report.incomplete = true;
  }
  return report;
}

}  // namespace orvanta::store
