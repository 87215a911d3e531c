/*
 * Walks one B-tree of the file image from its root, gathers the entries of its leaves and notes
 * damage on the way. Run keeps a stack of branch pages and visits one child at a time; Visit
 * claims the page, checks its header and passes it to ReadBranch, which pushes a frame, or to
 * ReadLeaf, which adds entries. Each child is given the range of keys its parent's separators
 * allow. After an unusable page or node the walk goes on with the rest, and at the end its totals
 * are held against those recorded for the tree.
 */
#include "platform/store/verify/verify_tree.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace orvanta::store::verify {
namespace {

using Bound = std::optional<std::string_view>;
using std::to_string;

// LMDB's orders: bytes compared as unsigned, a shorter key first when one starts the other; or,
// for integer keys, u64 numbers in the machine's byte order.
int Compare(std::string_view a, std::string_view b, bool integer_keys) {
  // Byte order would be wrong here on a little-endian machine: 256 is stored as 00 01 and 1 as 01
  // 00, so memcmp would put 256 first. The numbers are copied out because a key in a page need not
  // be aligned for a u64.
  if (integer_keys && a.size() == 8 && b.size() == 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  std::size_t common = a.size() < b.size() ? a.size() : b.size();
  // "ab" against "abc" compares two bytes as equal, and the lengths below then put "ab" first.
  int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Takes the flags already masked to the kind bits. A page with more than one kind bit set matches
// no case and gets the default.
const char* KindName(std::uint16_t kind) {
  switch (kind) {
    case kPageBranch:
      return "a branch page";
    case kPageLeaf:
      return "a leaf page";
    case kPageOverflow:
      return "an overflow page";
    case kPageMeta:
      return "a meta page";
    case 0:
      return "a page of no kind";
    default:
      return "a page of an unknown kind";
  }
}

// Walks a single tree. It keeps references to the image and the tree record, so both must outlive
// it, and it adds to `walk`, which must start empty for the totals to agree at the end.
class Walker {
 public:
  Walker(const Image& image, const TreeRecord& tree, const char* name, bool integer_keys,
         PageClaims::Owner owner, PageClaims* claims, TreeWalk* walk,
         std::vector<HiveDamage>* damages)
      : image_(image),
        tree_(tree),
        name_(name),
        integer_keys_(integer_keys),
        owner_(owner),
        claims_(claims),
        walk_(walk),
        damages_(damages) {}

  void Run();

 private:
  struct Child {
    std::uint64_t page;
    Bound key;  // none for the first node, which stands for everything below the second
  };
  // A branch page whose children are still being visited. `next` is the index of the child to
  // visit next, and the page is done when it equals the number of children.
  struct Frame {
    std::uint64_t page;
    std::vector<Child> children;
    std::size_t next = 0;
    Bound low;   // every key below this page is at or after `low`
    Bound high;  // and before `high`
  };

  void Damage(std::uint64_t page, const std::string& what) {
    damages_->push_back(DamageAt(page, name_ + ": " + what));
  }

  // Notes unknown bits without stopping: the kind bits alone decide how the page is read.
  void CheckFlags(std::uint64_t number, const PageHeader& header) {
    if ((header.flags & ~(kPageKindMask | kPageMarks)) != 0) {
      Damage(number, "its flags hold bits of no known meaning");
    }
  }
  // Claims page `number`, which `from` (a page, or kNoPage for the tree's root) refers to; false
  // with a damage when it cannot be part of the tree.
  bool ClaimPage(std::uint64_t number, std::uint64_t from);
  void Visit(std::uint64_t number, std::size_t depth, Bound low, Bound high, std::uint64_t from);
  // Reads node `index` of a branch or leaf page and checks its key against `previous` and the
  // page's range; false with a damage when the node is unusable.
  bool ReadKey(const unsigned char* page, std::uint64_t number, const PageHeader& header,
               std::size_t index, bool branch, const Bound& previous, const Bound& low,
               const Bound& high, PageNode* node, std::string_view* key);
  void ReadBranch(const unsigned char* page, std::uint64_t number, const PageHeader& header,
                  std::size_t depth, Bound low, Bound high);
  void ReadLeaf(const unsigned char* page, std::uint64_t number, const PageHeader& header,
                const Bound& low, const Bound& high);
  // The data of a kNodeBigData node of page `from`, from its overflow pages, claiming them.
  std::optional<std::string_view> ReadOverflow(std::uint64_t number, std::uint32_t size,
                                               std::uint64_t from);
  void CompareCounts();

  const Image& image_;
  const TreeRecord& tree_;
  std::string name_;
  bool integer_keys_;
  PageClaims::Owner owner_;
  PageClaims* claims_;
  TreeWalk* walk_;
  std::vector<HiveDamage>* damages_;
  // Holds the path from the root to the branch page at work, so its size is that page's depth.
  std::vector<Frame> stack_;
};

bool Walker::ClaimPage(std::uint64_t number, std::uint64_t from) {
  // PageProblem goes first so that Claim gets numbers of pages within the file alone. A page
  // claimed before, by this tree or another that shares the claims, is refused, which is what ends
  // a loop. The damage is put on the page that holds the reference.
  const char* problem = image_.PageProblem(number);
  if (problem == nullptr && claims_->Claim(number, owner_) != PageClaims::Owner::kNone) {
    problem = "is reached twice (a loop, or a page in two places)";
  }
  if (problem == nullptr) return true;
  Damage(from, (from == kNoPage ? "its root is page " : "refers to page ") + to_string(number) +
                   ", which " + problem);
  return false;
}

void Walker::Run() {
  // An empty tree has no page to visit, but its recorded counts must still be zero.
  if (tree_.root == kNoPage) {
    CompareCounts();
    return;
  }
  // A recorded depth that is too large is noted and the walk goes on; ReadBranch sets the limit by
  // the depth really reached.
  if (tree_.depth > kMaxTreeDepth) {
    Damage(kNoPage, "its depth " + to_string(tree_.depth) + " is more than LMDB goes to");
  }
  Visit(tree_.root, 1, std::nullopt, std::nullopt, kNoPage);
  while (!stack_.empty()) {
    Frame& frame = stack_.back();
    if (frame.next == frame.children.size()) {
      stack_.pop_back();
      continue;
    }
    std::size_t i = frame.next++;
    // A child's range runs from its own separator to the next one, and the page's own range fills
    // in at both ends. With separators none, "g" and "p", the children get low to "g", "g" to "p",
    // and "p" to high. If a node was refused, the child before it gets the wider range up to the
    // next usable separator.
    Bound low = frame.children[i].key ? frame.children[i].key : frame.low;
    Bound high = i + 1 < frame.children.size() ? frame.children[i + 1].key : frame.high;
    std::uint64_t child = frame.children[i].page;
    std::uint64_t parent = frame.page;
    // The finished frames above were popped, so the stack's size is the parent's depth. The root
    // was visited at depth 1 with an empty stack; its children come at depth 2.
    Visit(child, stack_.size() + 1, low, high, parent);  // may grow the stack: `frame` is stale
  }
  CompareCounts();
}

// Handles one page that some reference leads to. The claim comes before the page is touched,
// because it also proves that the page lies within the file.
void Walker::Visit(std::uint64_t number, std::size_t depth, Bound low, Bound high,
                   std::uint64_t from) {
  if (!ClaimPage(number, from)) return;
  const unsigned char* page = image_.Page(number);
  PageHeader header = ReadPageHeader(page);
  // A wrong number in the header is noted, but the page is still read by its position.
  if (header.number != number) {
    Damage(number, "the page's header calls it page " + to_string(header.number));
  }
  CheckFlags(number, header);
  std::uint16_t kind = header.flags & kPageKindMask;
  if (kind != kPageBranch && kind != kPageLeaf) {
    Damage(number, std::string("holds ") + KindName(kind) + " where a branch or leaf page belongs");
    return;
  }
  // The bounds must hold before the node count is taken from them and the nodes are read.
  if (!PageBoundsValid(header, image_.page_size)) {
    Damage(number, "its bounds (lower " + to_string(header.lower) + ", upper " +
                       to_string(header.upper) + ") do not fit the page");
    return;
  }
  if (kind == kPageBranch) {
    ++walk_->branch_pages;
    ReadBranch(page, number, header, depth, std::move(low), std::move(high));
  } else {
    ++walk_->leaf_pages;
    // The leaves of an LMDB tree all lie at the same depth. One at another depth is noted and its
    // entries still gathered.
    if (depth != tree_.depth) {
      Damage(number, "a leaf at depth " + to_string(depth) + " of a tree of depth " +
                         to_string(tree_.depth));
    }
    ReadLeaf(page, number, header, low, high);
  }
}

bool Walker::ReadKey(const unsigned char* page, std::uint64_t number, const PageHeader& header,
                     std::size_t index, bool branch, const Bound& previous, const Bound& low,
                     const Bound& high, PageNode* node, std::string_view* key) {
  std::string where = "node " + to_string(index);
  // This comes before the key is looked at, since the offsets and sizes in `node` are taken from
  // the page.
  if (!ReadPageNode(page, image_.page_size, header, index, branch, node)) {
    Damage(number, where + " does not lie within the page");
    return false;
  }
  *key = std::string_view(reinterpret_cast<const char*>(page) + node->key_offset, node->key_size);
  if (branch && index == 0) {
    if (node->key_size == 0) return true;
    Damage(number, "the first node of a branch page has a key");
    return false;
  }
  // The size is checked before the comparisons, so that in a tree of integer keys Compare gets two
  // numbers of 8 bytes.
  if (node->key_size == 0 || node->key_size > kMaxKeyBytes ||
      (integer_keys_ && node->key_size != 8)) {
    Damage(number, where + " has a key of " + to_string(node->key_size) + " bytes");
    return false;
  }
  // An equal key is refused as well. `previous` is the last key the caller accepted, so one bad
  // key does not make those after it look out of order.
  if (previous && Compare(*key, *previous, integer_keys_) <= 0) {
    Damage(number, where + "'s key is out of order");
    return false;
  }
  // The low end belongs to the range and the high end does not: with "g" to "p", the key "g"
  // passes and "p" is refused, as it belongs to the next child.
  if ((low && Compare(*key, *low, integer_keys_) < 0) ||
      (high && Compare(*key, *high, integer_keys_) >= 0)) {
    Damage(number, where + "'s key lies outside the range of keys its parent gives the page");
    return false;
  }
  return true;
}

// Gathers the usable children into a frame and leaves visiting them to Run, so the depth of a tree
// costs stack_ entries and no recursion.
void Walker::ReadBranch(const unsigned char* page, std::uint64_t number, const PageHeader& header,
                        std::size_t depth, Bound low, Bound high) {
  std::size_t count = NodeCount(header);
  if (count == 0) {
    Damage(number, "a branch page with no nodes");
    return;
  }
  // The children of a branch page at the greatest depth would lie beyond it, so none are followed.
  // This also limits how far stack_ can grow.
  if (depth >= kMaxTreeDepth) {
    Damage(number, "the tree goes deeper than LMDB goes");
    return;
  }
  Frame frame{number, {}, 0, std::move(low), std::move(high)};
  Bound previous;
  for (std::size_t i = 0; i < count; ++i) {
    PageNode node;
    std::string_view key;
    // The range is read from the frame because low and high were moved into it. A refused node
    // costs the walk that child's subtree and no more.
    if (!ReadKey(page, number, header, i, true, previous, frame.low, frame.high, &node, &key)) {
      continue;
    }
    Bound separator = i == 0 ? Bound() : Bound(key);
    if (separator) previous = separator;
    frame.children.push_back(Child{node.child, separator});
  }
  if (!frame.children.empty()) stack_.push_back(std::move(frame));
}

void Walker::ReadLeaf(const unsigned char* page, std::uint64_t number, const PageHeader& header,
                      const Bound& low, const Bound& high) {
  std::size_t count = NodeCount(header);
  Bound previous;
  for (std::size_t i = 0; i < count; ++i) {
    PageNode node;
    std::string_view key;
    if (!ReadKey(page, number, header, i, false, previous, low, high, &node, &key)) continue;
    // Set before the flags are checked: the key is in order even if the node is then refused, so
    // the next key is still compared with it.
    previous = key;
    // A hive's leaf node holds its data in place or in overflow pages, so no flag but kNodeBigData
    // is accepted.
    if ((node.flags & ~kNodeBigData) != 0) {
      Damage(number, "node " + to_string(i) +
                         ((node.flags & (kNodeSubData | kNodeDupData)) != 0
                              ? " is a sub-database or duplicates node, which a hive never holds"
                              : " has flags of no known meaning"));
      continue;
    }
    std::string_view data;
    if ((node.flags & kNodeBigData) != 0) {
      std::optional<std::string_view> big =
          ReadOverflow(OverflowPageOf(page, node), node.data_size, number);
      // ReadOverflow has noted the damage. The record is left out of the entries, so later checks
      // do not see part of its data.
      if (!big) continue;
      data = *big;
    } else {
      data =
          std::string_view(reinterpret_cast<const char*>(page) + node.data_offset, node.data_size);
    }
    walk_->entries.push_back(TreeEntry{key, data, number});
  }
}

// The first page of a run has the header and the data goes on straight through the pages after it.
// Those have no header to check and are just claimed.
std::optional<std::string_view> Walker::ReadOverflow(std::uint64_t number, std::uint32_t size,
                                                     std::uint64_t from) {
  if (!ClaimPage(number, from)) return std::nullopt;
  PageHeader header = ReadPageHeader(image_.Page(number));
  if (header.number != number) {
    Damage(number, "the page's header calls it page " + to_string(header.number));
  }
  CheckFlags(number, header);
  std::uint16_t kind = header.flags & kPageKindMask;
  if (kind != kPageOverflow) {
    Damage(number, std::string("holds ") + KindName(kind) + " where an overflow page belongs");
    return std::nullopt;
  }
  std::uint64_t needed = OverflowPagesFor(size, image_.page_size);
  // With 4096-byte pages and LMDB's 16-byte page header, 5000 bytes of data take 5016 and so two
  // pages; a run of one is refused. A run longer than needed passes.
  if (header.overflow_pages < needed) {
    Damage(number, "an overflow page run of " + to_string(header.overflow_pages) +
                       " pages, for data that needs " + to_string(needed));
    return std::nullopt;
  }
  // Claiming stops at the first page that fails, so a huge count ends at the last page in use at
  // the latest. Once the loop is through, the whole run lies within the file, which the view
  // returned below depends on.
  for (std::uint64_t next = number + 1; next < number + header.overflow_pages; ++next) {
    if (!ClaimPage(next, number)) return std::nullopt;
  }
  walk_->overflow_pages += header.overflow_pages;
  return std::string_view(reinterpret_cast<const char*>(image_.Page(number)) + kPageHeaderBytes,
                          size);
}

// Compares the recorded totals with what the walk gathered, so it must run last. A subtree or
// record left out for damage may show here again as a difference.
void Walker::CompareCounts() {
  struct Count {
    const char* what;
    std::uint64_t recorded;
    std::uint64_t found;
  };
  const Count counts[] = {
      {"branch pages", tree_.branch_pages, walk_->branch_pages},
      {"leaf pages", tree_.leaf_pages, walk_->leaf_pages},
      {"overflow pages", tree_.overflow_pages, walk_->overflow_pages},
      {"records", tree_.entries, walk_->entries.size()},
  };
  for (const Count& count : counts) {
    if (count.recorded == count.found) continue;
    Damage(kNoPage, "the meta page counts " + to_string(count.recorded) + " " + count.what +
                        ", the tree has " + to_string(count.found));
  }
  // A tree without a root page has no levels, so its recorded depth must be 0.
  if (tree_.root == kNoPage && tree_.depth != 0) {
    Damage(kNoPage, "an empty tree of depth " + to_string(tree_.depth));
  }
}

}  // namespace

// The words returned finish the sentence ClaimPage builds; null means the page may be used.
// last_page is itself in use while file_pages is a count: with last_page 9, page 9 passes and page
// 10 does not, and with file_pages 8, page 8 is refused too.
const char* Image::PageProblem(std::uint64_t number) const {
  if (number < kMetaPages) return "is a meta page";
  if (number > last_page) return "lies beyond the last page in use";
  if (number >= file_pages) return "lies beyond the end of the file";
  return nullptr;
}

// Returns who held the page before, kNone if it was free. An earlier owner is kept, and the number
// must have passed PageProblem first.
PageClaims::Owner PageClaims::Claim(std::uint64_t page, Owner owner) {
  Owner before = owners_[page];
  if (before == Owner::kNone) owners_[page] = owner;
  return before;
}

void WalkTree(const Image& image, const TreeRecord& tree, const char* name, bool integer_keys,
              PageClaims::Owner owner, PageClaims* claims, TreeWalk* walk,
              std::vector<HiveDamage>* damages) {
  Walker(image, tree, name, integer_keys, owner, claims, walk, damages).Run();
}

}  // namespace orvanta::store::verify
