// The hive check on real hives: one built through the registry calls, then copies of its data file
// damaged in the ways that disks, crashes and hostile users damage files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lmdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/layout/data_file.h"
#include "platform/store/records/change_records.h"
#include "platform/store/records/records.h"
#include "platform/store/verify/verify.h"
#include "platform/text/utf16.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using store::HiveReport;
using store::kPageHeaderBytes;

// Enough values to outgrow one leaf: FindLayout asserts a tree at least two levels deep, and the
// case that swaps two children needs a branch page with three or more.
constexpr std::size_t kLeaves = 120;
constexpr std::size_t kBigValueBytes = 20000;  // on overflow pages
// AChangedValueIsNamedByItsKeyAndName searches the raw image for this text and expects exactly one
// damage, so no other value in the hive may contain it.
const std::wstring kNeedle = L"needle in the hive";

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file.flush());
}

// The image goes in as a pointer and a size, so a test can check bytes that were never written to
// disk, even an empty string.
HiveReport Verify(const std::string& image) {
  return store::VerifyHiveImage(reinterpret_cast<const unsigned char*>(image.data()), image.size());
}

// All the damages of `report`, one a line, for failure messages.
std::string Damages(const HiveReport& report) {
  std::string out;
  for (const store::HiveDamage& damage : report.damages) {
    out += "page " + std::to_string(damage.page) + ": " + damage.what + "\n";
  }
  return out;
}

bool Mentions(const HiveReport& report, const std::string& text) {
  for (const store::HiveDamage& damage : report.damages) {
    if (damage.what.find(text) != std::string::npos) return true;
  }
  return false;
}

// Copied out with memcpy because an offset into a string's bytes need not be aligned for a 64-bit
// load.
std::uint64_t LoadU64(const std::string& image, std::size_t offset) {
  std::uint64_t v;
  std::memcpy(&v, image.data() + offset, sizeof v);
  return v;
}

// T sets how many bytes are overwritten, so callers name it when they pass a literal: a plain 0
// would be written as a four-byte int over a two-byte field and spill into the next one. The
// offset is not checked against the image's size.
template <typename T>
void Store(std::string& image, std::size_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

// Offsets of fields in a page header and in the meta record (data_file.h).
constexpr std::size_t kFlags = 10, kLower = 12, kUpper = 14, kOverflowPages = 12;
constexpr std::size_t kMainTree = kPageHeaderBytes + 24 + 48,
                      kLastPage = kPageHeaderBytes + 24 + 96, kTxnid = kLastPage + 8;
// Both fields are eight bytes wide, so the root's number fills bytes 40 to 47 and ends the 48-byte
// record.
constexpr std::size_t kEntries = 32, kRoot = 40;  // in a tree record
// In a node: lo, hi, flags, key size.
constexpr std::size_t kNodeHi = 2, kNodeFlags = 4, kNodeKeySize = 6;

// Where the interesting parts of a hive's image are, found from its current meta page as LMDB
// finds them.
struct Layout {
  std::uint32_t page_size;
  std::uint64_t file_pages;
  std::size_t meta;           // the offset of the current meta page
  std::size_t older_meta;     // and of the other one
  std::uint64_t branch;       // the main tree's root, a branch page
  std::size_t branch_node;    // the offset of its second node
  std::uint64_t leaf;         // its first child, a leaf page
  std::size_t leaf_node;      // the offset of the leaf's first node
  std::size_t big_reference;  // the offset of the overflow page number in the big value's node
  std::uint64_t overflow;     // the first of the big value's overflow pages

  // Pages are numbered from 0 and lie end to end, so page 3 of a file with 4096-byte pages starts
  // at 12288. The result may lie past the image, so the number must be known to be in the file.
  std::size_t Page(std::uint64_t number) const { return number * page_size; }
};

class HiveVerifyTest : public TempStoreTest {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, L"Software\\Orvanta\\Test", &key), ERROR_SUCCESS);
    for (std::size_t i = 0; i < kLeaves; ++i) {
      ASSERT_EQ(
          SetText(key, (L"Value" + std::to_wstring(i)).c_str(), L"text " + std::to_wstring(i)),
          ERROR_SUCCESS);
    }
    ASSERT_EQ(SetText(key, L"Needle", kNeedle), ERROR_SUCCESS);
    // LMDB moves a value too large for a leaf node to overflow pages, which gives the damage cases
    // a reference and a run of pages to break.
    ASSERT_EQ(SetBytes(key, L"Big", REG_BINARY, Bytes(kBigValueBytes, 0x5A)), ERROR_SUCCESS);
    for (int i = 0; i < 30; ++i) {
      ASSERT_EQ(
          WriteText(HKEY_LOCAL_MACHINE,
                    (L"Software\\Orvanta\\Test\\Sub" + std::to_wstring(i)).c_str(), L"v", L"x"),
          ERROR_SUCCESS);
    }
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Read only after the last write, since the offsets FindLayout collects hold for exactly these
    // bytes.
    image_ = ReadWhole(machine_folder() + "/" + store::kDataFile);
    // A fatal assertion returns only from the function it stands in, so without this wrapper SetUp
    // would carry on after a failure in FindLayout.
    ASSERT_NO_FATAL_FAILURE(FindLayout());
  }

  void FindLayout() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(image_.data());
    store::MetaPage meta;
    ASSERT_TRUE(store::PickMetaPage(bytes, image_.size(), &meta));
    layout_.page_size = meta.page_size;
    layout_.file_pages = image_.size() / meta.page_size;
    store::MetaPage first;
    ASSERT_TRUE(store::ParseMetaPage(bytes, image_.size(), &first));
    layout_.meta = first.txnid == meta.txnid ? 0 : meta.page_size;
    layout_.older_meta = meta.page_size - layout_.meta;
    ASSERT_GE(meta.txnid, 3u) << "the older meta page's transaction should be one to lower";
    ASSERT_GE(meta.main_tree.depth, 2) << "the hive should need a branch page";
    layout_.branch = meta.main_tree.root;
    layout_.branch_node = NodeAt(layout_.branch, 1);
    store::PageNode node;
    ASSERT_TRUE(ReadNode(layout_.branch, 0, true, &node));
    layout_.leaf = node.child;
    layout_.leaf_node = NodeAt(layout_.leaf, 0);
    // The big value lies on overflow pages, from some leaf below the root.
    layout_.overflow = store::kNoPage;
    std::size_t children =
        store::NodeCount(store::ReadPageHeader(bytes + layout_.Page(layout_.branch)));
    for (std::size_t c = 0; c < children && layout_.overflow == store::kNoPage; ++c) {
      ASSERT_TRUE(ReadNode(layout_.branch, c, true, &node));
      std::uint64_t leaf = node.child;
      std::size_t count = store::NodeCount(store::ReadPageHeader(bytes + layout_.Page(leaf)));
      for (std::size_t i = 0; i < count; ++i) {
        store::PageNode entry;
        ASSERT_TRUE(ReadNode(leaf, i, false, &entry));
        if ((entry.flags & store::kNodeBigData) == 0) continue;
        layout_.big_reference = layout_.Page(leaf) + entry.data_offset;
        layout_.overflow = store::OverflowPageOf(bytes + layout_.Page(leaf), entry);
        break;
      }
    }
    ASSERT_NE(layout_.overflow, store::kNoPage) << "the big value should lie on overflow pages";
  }

  // The order of the tests matters: the header's bounds are checked before the node count is
  // worked out from them, and the index before its node is read. `branch` says whether the node's
  // first fields are a child's page number or a data size.
  bool ReadNode(std::uint64_t number, std::size_t index, bool branch, store::PageNode* node) {
    const auto* page = reinterpret_cast<const unsigned char*>(image_.data()) + layout_.Page(number);
    store::PageHeader header = store::ReadPageHeader(page);
    return store::PageBoundsValid(header, layout_.page_size) && index < store::NodeCount(header) &&
           store::ReadPageNode(page, layout_.page_size, header, index, branch, node);
  }

  // The offset of node `index` of page `number`.
  std::size_t NodeAt(std::uint64_t number, std::size_t index) const {
    // The page header is followed by an array of 16-bit offsets, one for each node in key order,
    // counted from the start of the page. Node 2's offset is thus 4 bytes past the header. Nothing
    // is checked here, so the node must exist.
    std::uint16_t offset;
    std::memcpy(&offset, image_.data() + layout_.Page(number) + kPageHeaderBytes + 2 * index,
                sizeof offset);
    return layout_.Page(number) + offset;
  }

  std::string image_;
  Layout layout_{};
};

TEST_F(HiveVerifyTest, AHiveMadeByTheStoreIsClean) {
  HiveReport report = Verify(image_);
  EXPECT_TRUE(report.clean()) << Damages(report);
  EXPECT_TRUE(report.lmdb);
  EXPECT_FALSE(report.empty);
  EXPECT_EQ(report.format, store::kFormatVersion);
  // The root, Software, Orvanta, Test and its sub-keys; Test's values and one below each sub-key.
  EXPECT_EQ(report.keys, 4u + 30u);
  // The 120 numbered values, Needle, Big and one value in each of 30 sub-keys make 152. With 34
  // keys, the records expected below are 34 + 33 + 152 + 2 = 221 and the change records.
  EXPECT_EQ(report.values, kLeaves + 2 + 30);
  // A lower bound, since the number of tree pages depends on the page size: with 4096-byte pages
  // it is 3 + 20000 / 4096 = 7.
  EXPECT_GE(report.pages, 3u + kBigValueBytes / layout_.page_size);
  // Each key has a node record and (but the root) a sub-key record; two meta records; the change
  // records of the last commits, no more than are kept.
  EXPECT_EQ(report.records,
            report.keys + (report.keys - 1) + report.values + 2 + store::kKeptChangeRecords);
}

TEST_F(HiveVerifyTest, AnEmptyFileIsAHiveNotLaidOutYet) {
  HiveReport report = Verify(std::string());
  EXPECT_TRUE(report.clean());
  EXPECT_TRUE(report.empty);
  EXPECT_FALSE(report.lmdb);
}

TEST_F(HiveVerifyTest, AFileOfOtherBytesIsNoLmdbFile) {
  std::string text(64 * 1024, 'x');
  HiveReport report = Verify(text);
  EXPECT_FALSE(report.lmdb);
  EXPECT_FALSE(report.clean());
}

// The meta pages as LMDB leaves them pass both the check before mapping and the hive check: a
// file laid out and never committed to, the store's hive after many commits, and LMDB's plain and
// compacting copies of each (a compacting copy starts its transactions again).
TEST_F(HiveVerifyTest, MetaPagesAsLmdbLeavesThemPass) {
  const std::string scratch = store_folder() + "/scratch";
  const std::string laid_out = scratch + "/laid-out";
  const std::string hive = scratch + "/hive";
  ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(laid_out.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(hive.c_str(), 0700), 0);
  MDB_env* env = nullptr;
  ASSERT_EQ(mdb_env_create(&env), 0);
  ASSERT_EQ(mdb_env_open(env, laid_out.c_str(), 0, 0600), 0);
  mdb_env_close(env);
  std::ofstream(hive + "/data.mdb", std::ios::binary) << image_;
  auto copy = [](const std::string& folder, const std::string& to, unsigned flags) {
    MDB_env* from = nullptr;
    int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    bool copied = fd >= 0 && mdb_env_create(&from) == 0 &&
                  mdb_env_open(from, folder.c_str(), MDB_RDONLY | MDB_NOLOCK, 0) == 0 &&
                  mdb_env_copyfd2(from, fd, flags) == 0;
    if (from != nullptr) mdb_env_close(from);
    if (fd >= 0) close(fd);
    return copied;
  };
  for (const std::string& folder : {laid_out, hive}) {
    ASSERT_TRUE(copy(folder, folder + ".plain.mdb", 0)) << folder;
    ASSERT_TRUE(copy(folder, folder + ".compacted.mdb", MDB_CP_COMPACT)) << folder;
  }
  for (const std::string& file :
       {laid_out + "/data.mdb", laid_out + ".plain.mdb", laid_out + ".compacted.mdb",
        hive + "/data.mdb", hive + ".plain.mdb", hive + ".compacted.mdb"}) {
    int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << file;
    store::MetaPage meta;
    std::string problem;
    EXPECT_EQ(store::CheckDataFile(fd, file, &meta, &problem), ERROR_SUCCESS) << problem;
    close(fd);
    HiveReport report = Verify(ReadWhole(file));
    EXPECT_TRUE(report.clean()) << file << "\n" << Damages(report);
    EXPECT_TRUE(report.txnid_known) << file;
    EXPECT_EQ(report.txnid, meta.txnid) << file;
  }
}

// Cut anywhere short of the pages its meta page counts, a file is damaged, never clean; unless
// the cut took only free pages, which a commit that took them and let them go never writes. Which
// cuts those are, the opening's own walk of the free-page tree tells (unwritten_pages.h): the
// two must agree.
TEST_F(HiveVerifyTest, EveryTruncationIsDamageButOfFreePages) {
  std::vector<std::size_t> sizes = {1, store::kMetaBytes - 1, store::kMetaBytes,
                                    layout_.page_size + store::kMetaBytes};
  for (std::size_t page = 1; page < layout_.file_pages; ++page) {
    sizes.push_back(page * layout_.page_size);
    sizes.push_back(page * layout_.page_size + layout_.page_size / 2);
  }
  const std::string cut_path = store_folder() + "/cut.mdb";
  std::size_t clean = 0;
  for (std::size_t size : sizes) {
    ASSERT_TRUE(WriteWhole(cut_path, image_.substr(0, size)));
    int fd = open(cut_path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    store::MetaPage meta;
    std::string problem;
    bool opens = store::CheckDataFile(fd, cut_path, &meta, &problem) == ERROR_SUCCESS;
    close(fd);
    HiveReport report = Verify(image_.substr(0, size));
    EXPECT_EQ(report.clean(), opens) << "cut to " << size << " bytes: " << problem;
    if (report.clean()) ++clean;
  }
  // Most cuts take pages in use.
  EXPECT_LT(clean, sizes.size() / 4);
}

// `damage` is a plain function pointer, so its lambdas capture nothing and find all they need in
// the layout.
struct DamageCase {
  const char* name;
  void (*damage)(const Layout& layout, std::string& image);
  const char* expected;  // a part of the damage that must be reported
};

TEST_F(HiveVerifyTest, EachDamageIsReported) {
  const DamageCase cases[] = {
      {"the current meta page's magic",
       [](const Layout& l, std::string& i) { i[l.meta + kPageHeaderBytes] ^= 1; }, "meta page"},
      {"the main tree's root beyond the file",
       [](const Layout& l, std::string& i) {
         Store<std::uint64_t>(i, l.meta + kMainTree + kRoot, l.file_pages + 5);
       },
       "beyond"},
      {"the main tree's root on a meta page",
       [](const Layout& l, std::string& i) {
         Store<std::uint64_t>(i, l.meta + kMainTree + kRoot, 0);
       },
       "is a meta page"},
      {"a record more in the meta page's count",
       [](const Layout& l, std::string& i) {
         std::size_t at = l.meta + kMainTree + kEntries;
         Store(i, at, LoadU64(i, at) + 1);
       },
       "records"},
      {"the last page in use set below the tree's pages",
       [](const Layout& l, std::string& i) { Store<std::uint64_t>(i, l.meta + kLastPage, 2); },
       "last page in use"},
      {"page 0 zeroed",
       [](const Layout& l, std::string& i) { std::memset(i.data(), 0, l.page_size); },
       "no meta page"},
      {"page 1 zeroed",
       [](const Layout& l, std::string& i) { std::memset(i.data() + l.page_size, 0, l.page_size); },
       "meta page"},
      // LMDB would take the older meta page for the current one, or read its pages by the wrong
      // meta page: the last commits gone without a page out of place.
      {"the older meta page's transaction raised by 2",
       [](const Layout& l, std::string& i) {
         std::size_t at = l.older_meta + kTxnid;
         Store(i, at, LoadU64(i, at) + 2);
       },
       "an older state, its id raised"},
      {"the older meta page's transaction raised far past the current one",
       [](const Layout& l, std::string& i) {
         std::size_t at = l.older_meta + kTxnid;
         Store(i, at, LoadU64(i, at) + (std::uint64_t{1} << 40));
       },
       "a pair that no commit leaves"},
      {"the older meta page's transaction lowered",
       [](const Layout& l, std::string& i) {
         std::size_t at = l.older_meta + kTxnid;
         Store(i, at, LoadU64(i, at) - 1);
       },
       "a pair that no commit leaves"},
      {"the two meta pages' transactions swapped",
       [](const Layout& l, std::string& i) {
         std::uint64_t current = LoadU64(i, l.meta + kTxnid);
         Store(i, l.meta + kTxnid, LoadU64(i, l.older_meta + kTxnid));
         Store(i, l.older_meta + kTxnid, current);
       },
       "a pair that no commit leaves"},
      {"the branch page's lower bound beyond its upper",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.Page(l.branch) + kLower, 0xFFFE);
       },
       "bounds"},
      {"the branch page's upper bound beyond the page",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.Page(l.branch) + kUpper, 0xFFFE);
       },
       "bounds"},
      {"a child of the branch page is the branch page itself",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.branch_node, static_cast<std::uint16_t>(l.branch & 0xFFFF));
         Store<std::uint16_t>(i, l.branch_node + kNodeHi,
                              static_cast<std::uint16_t>(l.branch >> 16));
         Store<std::uint16_t>(i, l.branch_node + kNodeFlags, 0);
       },
       "reached twice"},
      {"a child of the branch page beyond the file",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.branch_node + kNodeFlags, 0x7777);
       },
       "beyond"},
      {"a branch node's key size beyond the page",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.branch_node + kNodeKeySize, 0xFFFF);
       },
       "within the page"},
      {"a branch node's offset beyond the page",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.Page(l.branch) + kPageHeaderBytes + 2, 0xFFF0);
       },
       "within the page"},
      {"two children of the branch page swapped",
       [](const Layout& l, std::string& i) {
         std::size_t slots = l.Page(l.branch) + kPageHeaderBytes;
         std::swap(i[slots + 2], i[slots + 4]);
         std::swap(i[slots + 3], i[slots + 5]);
       },
       "out of order"},
      {"the branch page marked as a leaf",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.Page(l.branch) + kFlags, store::kPageLeaf);
       },
       "a leaf at depth 1"},
      {"a leaf page zeroed",
       [](const Layout& l, std::string& i) {
         std::memset(i.data() + l.Page(l.leaf), 0, l.page_size);
       },
       "where a branch or leaf page belongs"},
      {"a leaf page's header naming another page",
       [](const Layout& l, std::string& i) { i[l.Page(l.leaf)] ^= 1; }, "calls it page"},
      {"a leaf node's data size beyond the page",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.leaf_node + kNodeHi, 0x00FF);
       },
       "within the page"},
      {"a leaf node's key size beyond the page",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.leaf_node + kNodeKeySize, 0xFFFF);
       },
       "within the page"},
      {"a leaf node marked as a sub-database",
       [](const Layout& l, std::string& i) {
         Store<std::uint16_t>(i, l.leaf_node + kNodeFlags, store::kNodeSubData);
       },
       "sub-database"},
      {"the overflow pages' count too small for their data",
       [](const Layout& l, std::string& i) {
         Store<std::uint32_t>(i, l.Page(l.overflow) + kOverflowPages, 1);
       },
       "needs"},
      {"the overflow page zeroed",
       [](const Layout& l, std::string& i) {
         std::memset(i.data() + l.Page(l.overflow), 0, l.page_size);
       },
       "where an overflow page belongs"},
      {"a big value's overflow page beyond the file",
       [](const Layout& l, std::string& i) {
         Store<std::uint64_t>(i, l.big_reference, l.file_pages + 1);
       },
       "beyond"},
      {"a big value's overflow page is the branch page",
       [](const Layout& l, std::string& i) { Store<std::uint64_t>(i, l.big_reference, l.branch); },
       "reached twice"},
      {"a byte of the big value's data",
       [](const Layout& l, std::string& i) {
         i[l.Page(l.overflow) + kPageHeaderBytes + kBigValueBytes / 2] ^= 1;
       },
       "checksum"},
  };
  for (const DamageCase& c : cases) {
    std::string damaged = image_;
    c.damage(layout_, damaged);
    ASSERT_NE(damaged, image_) << c.name;
    HiveReport report = Verify(damaged);
    EXPECT_FALSE(report.clean()) << c.name;
    EXPECT_TRUE(Mentions(report, c.expected))
        << c.name << ": expected \"" << c.expected << "\" among\n"
        << Damages(report);
  }
}

// Every record of a format-2 hive carries a checksum, and the page around it is checked: whatever
// byte of a leaf page that LMDB reads is changed, the change is found. (It does not read the
// header's padding, nor the padding after a node of odd size; the upper bound only marks where
// free space ends, so lowering it loses nothing.)
TEST_F(HiveVerifyTest, EveryChangedByteOfALeafPageIsFound) {
  std::size_t page = layout_.Page(layout_.leaf);
  store::PageHeader header =
      store::ReadPageHeader(reinterpret_cast<const unsigned char*>(image_.data()) + page);
  // The page number (0 to 7), the flags (10 and 11) and the lower bound (12 and 13); the loops
  // below add the node offsets and the nodes.
  std::vector<std::size_t> offsets = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
  for (std::size_t at = kPageHeaderBytes; at < header.lower; ++at) offsets.push_back(at);
  for (std::size_t i = 0; i < store::NodeCount(header); ++i) {
    store::PageNode node;
    ASSERT_TRUE(ReadNode(layout_.leaf, i, false, &node));
    // For a big value data_size is the length of the value on its overflow pages, while the leaf
    // holds only the eight-byte page number.
    std::size_t end = node.data_offset +
                      ((node.flags & store::kNodeBigData) != 0 ? 8 : std::size_t{node.data_size});
    for (std::size_t at = node.key_offset - store::kNodeHeaderBytes; at < end; ++at) {
      offsets.push_back(at);
    }
  }
  std::string damaged = image_;
  for (std::size_t at : offsets) {
    // Two different bits: 0x01 changes a number by one, and 0x20 changes the case of an ASCII
    // letter, V to v, which a comparison that ignores case would let pass.
    for (int flip : {0x01, 0x20}) {
      damaged[page + at] = static_cast<char>(damaged[page + at] ^ flip);
      EXPECT_FALSE(Verify(damaged).clean()) << "byte " << at << " of the leaf, ^ " << flip;
      // Each byte is put back before the next is changed, so every check sees a single damage
      // without copying the whole image again.
      damaged[page + at] = image_[page + at];
    }
  }
}

// A changed record names its key (the path below the root, rebuilt from the records) and value.
TEST_F(HiveVerifyTest, AChangedValueIsNamedByItsKeyAndName) {
  std::string needle;
  text::AppendUtf16LeBytes(text::ToUtf16(kNeedle), needle);
  std::string damaged = image_;
  std::size_t found = 0;
  // Older copies of the page may lie on free pages too; changing them changes nothing.
  for (std::size_t at = damaged.find(needle); at != std::string::npos;
       at = damaged.find(needle, at + 1)) {
    // Byte 4 is the low half of the third character, so "needle" becomes "neddle" and the record
    // keeps its length.
    damaged[at + 4] ^= 1;
    ++found;
  }
  ASSERT_GT(found, 0u);
  HiveReport report = Verify(damaged);
  // Exactly one, although several copies may have been changed: only the copy in the live tree is
  // read.
  ASSERT_EQ(report.damages.size(), 1u) << Damages(report);
  const store::HiveDamage& damage = report.damages[0];
  EXPECT_TRUE(damage.at_key);
  EXPECT_EQ(damage.key, u"Software\\Orvanta\\Test");
  EXPECT_TRUE(damage.at_value);
  EXPECT_EQ(damage.value, u"Needle");
  EXPECT_NE(damage.what.find("checksum"), std::string::npos);
  EXPECT_NE(damage.page, store::kNoPage);
}

// The file variant reads the hive's own file, checked as the store checks it.
class HiveFileTest : public HiveVerifyTest {
 protected:
  // An error from opening the folder is returned before the file is looked at, so a status alone
  // does not say which of the two failed.
  LONG VerifyFile(const char* name, HiveReport* report, std::string* problem) {
    store::HiveFolder folder;
    LONG status = folder.Open(store::LocateHive(store::Root::kMachine), false, problem);
    if (status != ERROR_SUCCESS) return status;
    return store::VerifyHiveFile(folder, name, report, problem);
  }
  std::string Path(const char* name) { return machine_folder() + "/" + name; }
};

TEST_F(HiveFileTest, ReadsTheDataFile) {
  HiveReport report;
  std::string problem;
  ASSERT_EQ(VerifyFile(store::kDataFile, &report, &problem), ERROR_SUCCESS) << problem;
  EXPECT_TRUE(report.clean()) << Damages(report);
  EXPECT_EQ(report.keys, 4u + 30u);
}

TEST_F(HiveFileTest, AMissingFileIsNotFound) {
  HiveReport report;
  std::string problem;
  EXPECT_EQ(VerifyFile("missing.mdb", &report, &problem), ERROR_FILE_NOT_FOUND);
}

TEST_F(HiveFileTest, ARefusedFileIsNotRead) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& path)> plant;
  };
  const Case cases[] = {
      {"a symbolic link to the hive's data file",
       [this](const std::string& path) {
         return symlink(Path(store::kDataFile).c_str(), path.c_str()) == 0;
       }},
      {"a FIFO, which must not hang the open",
       [](const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }},
      {"a copy that other users may write",
       [this](const std::string& path) {
         // The temporary stream closes at the end of this statement, so the copy is complete
         // before its mode is set. The mode is set with chmod because the umask could take the
         // write bit from a newly created file.
         std::ofstream(path, std::ios::binary) << image_;
         return chmod(path.c_str(), 0646) == 0;
       }},
      {"a folder", [](const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }},
  };
  for (const Case& c : cases) {
    // All cases use the same name, so each must remove what it planted before the next; remove()
    // deletes an empty folder too.
    std::string path = Path("planted.mdb");
    ASSERT_TRUE(c.plant(path)) << c.name;
    HiveReport report;
    std::string problem;
    EXPECT_EQ(VerifyFile("planted.mdb", &report, &problem), ERROR_ACCESS_DENIED) << c.name;
    EXPECT_NE(problem.find("planted.mdb"), std::string::npos) << c.name << ": " << problem;
    EXPECT_FALSE(report.lmdb) << c.name;
    ASSERT_EQ(remove(path.c_str()), 0) << c.name;
  }
}

TEST_F(HiveFileTest, AFileLargerThanAnyHiveIsRefusedUnread) {
  int fd = open(Path("huge.mdb").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  // One byte over the limit, so the test also pins where the limit lies.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(store::kMaxHiveFileBytes) + 1), 0);  // sparse
  close(fd);
  HiveReport report;
  std::string problem;
  EXPECT_EQ(VerifyFile("huge.mdb", &report, &problem), ERROR_BADDB);
  EXPECT_NE(problem.find("larger than any hive"), std::string::npos) << problem;
}

}  // namespace
}  // namespace orvanta::testing
