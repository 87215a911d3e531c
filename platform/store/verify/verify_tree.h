// The page walk of the hive check (verify.h): one B-tree of a data file image, every page number,
// bound, offset and size checked before it is used. The walk keeps its own stack, at most
// kMaxTreeDepth frames, and claims each page it reaches, so a loop or a page shared between two
// places is reported once and never followed.
#ifndef ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_TREE_H_
#define ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_TREE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/layout/data_file.h"
#include "platform/store/verify/verify.h"

namespace orvanta::store::verify {

// A damage known by its page alone (kNoPage: by none).
inline HiveDamage DamageAt(std::uint64_t page, std::string what) {
  HiveDamage damage;
  damage.page = page;
  damage.what = std::move(what);
  return damage;
}

// A data file image and what its current meta page says of it.
struct Image {
  const unsigned char* bytes;
  std::size_t size;
  std::uint32_t page_size;
  std::uint64_t last_page;   // the meta page's last page in use
  std::uint64_t file_pages;  // whole pages in the image

  const unsigned char* Page(std::uint64_t number) const {
    return bytes + number * std::uint64_t{page_size};
  }
  // Why page `number` cannot belong to a tree ("is a meta page", ...), or null when it can.
  const char* PageProblem(std::uint64_t number) const;
};

// What has claimed each page that a tree may use.
class PageClaims {
 public:
  enum class Owner : unsigned char { kNone, kMainTree, kFreeTree, kFreeList };

  explicit PageClaims(std::uint64_t pages) : owners_(pages, Owner::kNone) {}

  // Claims `page` (one the image's PageProblem passes) for `owner`; returns its owner before
  // (kNone when it had none, and only then does the claim hold).
  Owner Claim(std::uint64_t page, Owner owner);

 private:
  std::vector<Owner> owners_;
};

// A record of a tree, viewed in place in the image.
struct TreeEntry {
  std::string_view key;
  std::string_view data;
  std::uint64_t page;  // the leaf page holding it
};

struct TreeWalk {
  std::uint64_t branch_pages = 0;
  std::uint64_t leaf_pages = 0;
  std::uint64_t overflow_pages = 0;
  std::vector<TreeEntry> entries;  // in the order of the walk: key order, unless damaged
};

// Walks the tree that `tree` describes (named `name` in damages; with `integer_keys`, keys are
// u64 numbers) and checks each page, claiming it for `owner`. The records reached go to `walk`,
// what is wrong to `damages`, including counts that differ from the tree record's.
void WalkTree(const Image& image, const TreeRecord& tree, const char* name, bool integer_keys,
              PageClaims::Owner owner, PageClaims* claims, TreeWalk* walk,
              std::vector<HiveDamage>* damages);

}  // namespace orvanta::store::verify

#endif  // ORVANTA_PLATFORM_STORE_VERIFY_VERIFY_TREE_H_
