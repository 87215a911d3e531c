// Damaged hive files: every call gives an error or the right data, never wrong data, and no call
// ends in a signal or fails to return. LMDB keeps no checksums; the store checks the file against
// its meta pages before mapping it, every record against its checksum and the file's length, and
// contains what LMDB itself does on a damaged page (platform/store/contained/contained.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lmdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/store/engine/hive.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/layout/data_file.h"
#include "platform/store/records/records.h"
#include "platform/store/registry/batch.h"
#include "tests/support/child_process.h"
#include "tests/support/published_copies.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

constexpr const wchar_t kKey[] = L"Software\\Damage";
constexpr int kValues = 300;  // more than one chunk of a listing
constexpr int kSubKeys = 60;
constexpr std::size_t kPage = 4096;

std::wstring NameOf(int i) {
  wchar_t name[8];
  std::swprintf(name, 8, L"v%03d", i);
  return name;
}
std::wstring TextOf(int i) { return L"value-" + NameOf(i) + L"-" + std::wstring(120, L'x'); }
std::wstring SubKeyOf(int i) {
  wchar_t name[8];
  std::swprintf(name, 8, L"k%03d", i);
  return std::wstring(kKey) + L"\\" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Where a value's record lies in the data file.
struct Placed {
  std::size_t key;   // the record's key: 'V', the owner, the folded name
  std::size_t data;  // the value's text
};

class StoreDamageTest : public TempStoreTest {
 protected:
  // Writes the hive in a child, so that this process never maps it, and keeps its file. One
  // transaction writes it all, so that no older copy of a record lies in a free page.
  void SetUp() override {
    ASSERT_EQ(
        RunInChild([] {
          std::vector<store::Change> changes;
          for (int i = 0; i < kValues; ++i) {
            Bytes text = TextBytes(TextOf(i));
            changes.push_back({store::Change::Kind::kSetValue, kKey, NameOf(i), REG_SZ, text});
          }
          for (int i = 0; i < kSubKeys; ++i) {
            changes.push_back(
                {store::Change::Kind::kSetValue, SubKeyOf(i), L"v", REG_SZ, TextBytes(TextOf(i))});
          }
          return static_cast<int>(store::ApplyChanges(HKEY_LOCAL_MACHINE, changes));
        }),
        0);
    data_path_ = machine_folder() + "/data.mdb";
    original_ = ReadAll(data_path_);
    ASSERT_GT(original_.size(), 16u * 4096);
  }

  // Where LMDB itself finds the record of value `i` (older copies of it may lie in free pages).
  Placed Find(int i) const {
    Placed placed{0, 0};
    MDB_env* env = nullptr;
    MDB_txn* txn = nullptr;
    MDB_dbi db = 0;
    MDB_cursor* cursor = nullptr;
    EXPECT_EQ(mdb_env_create(&env), 0);
    EXPECT_EQ(mdb_env_open(env, data_path_.c_str(), MDB_RDONLY | MDB_NOLOCK | MDB_NOSUBDIR, 0), 0);
    EXPECT_EQ(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn), 0);
    EXPECT_EQ(mdb_dbi_open(txn, nullptr, 0, &db), 0);
    std::uint64_t owner = store::kRootKeyId;
    for (std::u16string_view part : {u"Software", u"Damage"}) {
      store::IndexKey key(store::Table::kKeys, owner, part);
      MDB_val k{key.size(), const_cast<char*>(key.data())}, v;
      EXPECT_EQ(mdb_get(txn, db, &k, &v), 0);
      owner = store::GetU64(v.mv_data);
    }
    std::wstring name = NameOf(i);
    store::IndexKey key(store::Table::kValues, owner, std::u16string(name.begin(), name.end()));
    MDB_val k{key.size(), const_cast<char*>(key.data())}, v;
    EXPECT_EQ(mdb_cursor_open(txn, db, &cursor), 0);
    EXPECT_EQ(mdb_cursor_get(cursor, &k, &v, MDB_SET_KEY), 0);
    struct stat info;
    EXPECT_EQ(stat(data_path_.c_str(), &info), 0);
    if (const char* base = store::MappingOf(store::IdOf(info))) {
      placed.key = static_cast<std::size_t>(static_cast<const char*>(k.mv_data) - base);
      placed.data = static_cast<std::size_t>(static_cast<const char*>(v.mv_data) - base) + 6 +
                    2 * name.size();
    } else {
      ADD_FAILURE() << "cannot tell where the file is mapped";
    }
    mdb_cursor_close(cursor);
    mdb_txn_abort(txn);
    mdb_env_close(env);
    return placed;
  }

  // Reads every value in a child against the damaged file: 0 when each read gave the right text
  // or ERROR_BADDB, `must_fail` failed, and the key's listing failed if anything was damaged;
  // 128 and above when the child died of a signal. With `key_damaged`, a lookup may also miss
  // (ERROR_FILE_NOT_FOUND): a damaged key is out of the order that LMDB searches by, which can
  // hide its neighbours as well as itself.
  int ReadEverything(const std::string& damaged, int must_fail = -1, bool key_damaged = false) {
    WriteAll(data_path_, damaged);
    unlink((machine_folder() + "/lock.mdb").c_str());
    return RunInChild([&] {
      for (int i = 0; i < kValues; ++i) {
        std::wstring text;
        LONG status = ReadText(HKEY_LOCAL_MACHINE, kKey, NameOf(i).c_str(), &text);
        if (status == ERROR_SUCCESS && (text != TextOf(i) || i == must_fail)) return 1;
        bool allowed = status == ERROR_SUCCESS || status == ERROR_BADDB ||
                       (status == ERROR_FILE_NOT_FOUND && key_damaged);
        if (!allowed) return 2;
      }
      HKEY key = nullptr;
      std::vector<std::wstring> names;
      LONG listed = OpenKey(HKEY_LOCAL_MACHINE, kKey, &key);
      if (listed == ERROR_SUCCESS) listed = ListValues(key, &names);
      if (listed == ERROR_NO_MORE_ITEMS && (must_fail >= 0 || key_damaged)) return 3;
      return 0;
    });
  }

  std::string data_path_;
  std::string original_;
};

TEST_F(StoreDamageTest, UndamagedHiveReadsWhole) { EXPECT_EQ(ReadEverything(original_), 0); }

// A truncated file would end in SIGBUS at the first touch of a missing page.
TEST_F(StoreDamageTest, TruncatedFileIsRefusedWithoutASignal) {
  for (std::size_t size : {std::size_t{100}, std::size_t{4096}, std::size_t{8192},
                           original_.size() / 2, original_.size() - 1}) {
    SCOPED_TRACE(size);
    int result = ReadEverything(original_.substr(0, size));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(RunInChild([] {
                return WriteText(HKEY_LOCAL_MACHINE, kKey, L"new", L"x") == ERROR_BADDB ? 0 : 1;
              }),
              0);
  }
}

TEST_F(StoreDamageTest, DamagedMetaPageIsRefused) {
  struct Case {
    const char* what;
    std::size_t offset;  // in the first meta page; the second is one page on
  } const cases[] = {{"magic", 16}, {"version", 20}, {"page size", 40}, {"last page", 136}};
  for (const Case& c : cases) {
    for (std::size_t page : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.what) + " of meta page " + std::to_string(page));
      std::string damaged = original_;
      damaged[page * 4096 + c.offset + 3] ^= 0x40;
      EXPECT_EQ(ReadEverything(damaged), 0);
    }
  }
}

// Each commit writes the older meta page with the next transaction id (meta_pages.h). An id
// changed otherwise would have LMDB take the older state for the last (or read pages by the wrong
// meta page), and the next commit would make the loss for good.
class MetaPageDamageTest : public StoreDamageTest {
 protected:
  static constexpr std::size_t kTxnid = store::kPageHeaderBytes + 128;  // in a meta page

  struct Change {
    const char* what;
    std::uint64_t (*older)(std::uint64_t id);  // the older page's new id
  };
  static constexpr Change kChanges[] = {
      {"raised by 2, one above the current", [](std::uint64_t id) { return id + 2; }},
      {"raised far past the current",
       [](std::uint64_t id) { return id + (std::uint64_t{1} << 40); }},
      {"lowered", [](std::uint64_t id) { return id - 1; }},
  };

  // Two more commits after SetUp's: the older state holds "older", the last "newest".
  void SetUp() override {
    StoreDamageTest::SetUp();
    ASSERT_EQ(RunInChild([] {
                return WriteText(HKEY_LOCAL_MACHINE, kKey, L"last", L"older") ||
                               WriteText(HKEY_LOCAL_MACHINE, kKey, L"last", L"newest")
                           ? 1
                           : 0;
              }),
              0);
  }

  // Where the older meta page of the file at `path` keeps its id, and the id.
  static void FindOlder(const std::string& path, std::size_t* at, std::uint64_t* id) {
    std::string bytes = ReadAll(path);
    const auto* file = reinterpret_cast<const unsigned char*>(bytes.data());
    store::MetaPage first, second;
    ASSERT_TRUE(store::ParseMetaPage(file, bytes.size(), &first));
    ASSERT_TRUE(
        store::ParseMetaPage(file + first.page_size, bytes.size() - first.page_size, &second));
    bool first_older = first.txnid < second.txnid;
    *at = (first_older ? 0 : first.page_size) + kTxnid;
    *id = first_older ? first.txnid : second.txnid;
    ASSERT_GE(*id, 1u) << "the older page's id should be one to lower";
  }

  // Writes `id` over the id at `at` in place, as a process with the file mapped sees it.
  static bool WriteId(const std::string& path, std::size_t at, std::uint64_t id) {
    int fd = open(path.c_str(), O_WRONLY);
    bool written = fd >= 0 && pwrite(fd, &id, sizeof id, static_cast<off_t>(at)) == sizeof id;
    if (fd >= 0) close(fd);
    return written;
  }

  // In a child, as a process that opens the hive: every read is ERROR_BADDB, never the older
  // state, with a problem that names the meta pages, and a write is refused (ERROR_BADDB, or
  // ERROR_ACCESS_DENIED for a user who may not write the hive and reads its published copy).
  static int EverythingRefused(bool as_reader) {
    return RunInChild([as_reader] {
      if (as_reader && !DropRoot()) return 10;
      std::wstring text;
      if (ReadText(HKEY_LOCAL_MACHINE, kKey, L"last", &text) != ERROR_BADDB) return 1;
      if (ReadText(HKEY_LOCAL_MACHINE, kKey, NameOf(0).c_str(), &text) != ERROR_BADDB) return 2;
      HKEY key = nullptr;
      if (OpenKey(HKEY_LOCAL_MACHINE, kKey, &key) != ERROR_BADDB) return 3;
      if (store::Hive::Of(store::Root::kMachine).Problem().find("meta page") == std::string::npos) {
        return 4;
      }
      LONG write = WriteText(HKEY_LOCAL_MACHINE, kKey, L"last", L"after");
      return write == (as_reader ? ERROR_ACCESS_DENIED : ERROR_BADDB) ? 0 : 5;
    });
  }
};

TEST_F(MetaPageDamageTest, EveryCallIsRefusedAndNothingWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to read the published copy as another user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  // The live file, read and written by those who may write the hive; the published copy, read
  // by those who may not.
  for (bool published : {false, true}) {
    std::string path = published ? CurrentCopyPath(machine_folder()) : machine_folder() + "/data.mdb";
    std::string file = path.substr(path.rfind('/') + 1);
    std::size_t at = 0;
    std::uint64_t id = 0;
    ASSERT_NO_FATAL_FAILURE(FindOlder(path, &at, &id));
    for (const Change& change : kChanges) {
      SCOPED_TRACE(file + ": the older meta page's id " + change.what);
      ASSERT_TRUE(WriteId(path, at, change.older(id)));
      std::string damaged = ReadAll(path);
      unlink((machine_folder() + "/lock.mdb").c_str());  // as after a restart: nobody has it open
      EXPECT_EQ(EverythingRefused(published), 0);
      EXPECT_TRUE(ReadAll(path) == damaged) << "the refused write changed the file";
      ASSERT_TRUE(WriteId(path, at, id));
    }
  }
}

// A process that has the hive open when its meta page is damaged reads on by the lock file's id,
// the last commit; it may not write over the damage, and every process that opens the hive since
// is refused.
TEST_F(MetaPageDamageTest, DamageWhileTheHiveIsOpenIsRefusedToItsWritersAndNewcomers) {
  std::string path = machine_folder() + "/data.mdb";
  std::size_t at = 0;
  std::uint64_t id = 0;
  ASSERT_NO_FATAL_FAILURE(FindOlder(path, &at, &id));
  for (const Change& change : kChanges) {
    SCOPED_TRACE(std::string("the older meta page's id ") + change.what);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t holder = StartChild([&] {
      std::wstring text;
      if (ReadText(HKEY_LOCAL_MACHINE, kKey, L"last", &text) || text != L"newest") return 1;
      char c = 0;
      if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) return 2;
      LONG status = ReadText(HKEY_LOCAL_MACHINE, kKey, L"last", &text);
      if (status == ERROR_SUCCESS && text != L"newest") return 3;
      if (status != ERROR_SUCCESS && status != ERROR_BADDB) return 4;
      return WriteText(HKEY_LOCAL_MACHINE, kKey, L"last", L"after") == ERROR_BADDB ? 0 : 5;
    });
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_TRUE(WriteId(path, at, change.older(id)));
    std::string damaged = ReadAll(path);
    EXPECT_EQ(EverythingRefused(false), 0) << "a process opening the hive meanwhile";
    ASSERT_EQ(write(go[1], &c, 1), 1);
    EXPECT_EQ(WaitForChild(holder), 0) << "the process that had it open";
    EXPECT_TRUE(ReadAll(path) == damaged) << "a refused write changed the file";
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    ASSERT_TRUE(WriteId(path, at, id));
  }
}

// Bytes of records, changed where LMDB does not look: the record's checksum catches them.
TEST_F(StoreDamageTest, DamagedRecordsAreErrorsNeverWrongData) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 40; ++round) {
    int victim = static_cast<int>(random() % kValues);
    Placed placed = Find(victim);
    std::string damaged = original_;
    std::size_t text_bytes = 2 * TextOf(victim).size();
    switch (round % 4) {
      case 0:  // a byte of the value's text
        damaged[placed.data + random() % text_bytes] ^= static_cast<char>(1 + random() % 255);
        EXPECT_EQ(ReadEverything(damaged, victim), 0) << "text of " << victim;
        break;
      case 1:  // the record's size, as if it ran on far past its page
        damaged[placed.key - 8 + 2] = '\x7f';
        EXPECT_EQ(ReadEverything(damaged, victim), 0) << "size of " << victim;
        break;
      case 2:  // the value's type or its name as written
        damaged[placed.key + 9 + 8 + random() % 6] ^= 0x01;
        EXPECT_EQ(ReadEverything(damaged, victim), 0) << "head of " << victim;
        break;
      default:  // the folded name it is found by: lookups may miss, its listing fails
        damaged[placed.key + 9 + 3] ^= 0x01;
        EXPECT_EQ(ReadEverything(damaged, -1, true), 0) << "key of " << victim;
        break;
    }
  }
}

// A record changed through LMDB itself, as a tool that knows nothing of checksums would.
TEST_F(StoreDamageTest, RecordChangedWithoutItsChecksumIsRefused) {
  MDB_env* env = nullptr;
  ASSERT_EQ(mdb_env_create(&env), 0);
  ASSERT_EQ(mdb_env_open(env, machine_folder().c_str(), 0, 0644), 0);
  MDB_txn* txn = nullptr;
  MDB_dbi db;
  ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
  ASSERT_EQ(mdb_dbi_open(txn, nullptr, 0, &db), 0);
  MDB_cursor* cursor = nullptr;
  ASSERT_EQ(mdb_cursor_open(txn, db, &cursor), 0);
  MDB_val k, v;
  int changed = 0;
  for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0 && changed == 0;
       rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
    if (static_cast<const char*>(k.mv_data)[0] != 'V') continue;
    std::string data(static_cast<const char*>(v.mv_data), v.mv_size);
    data[data.size() - 8] ^= 0x01;  // a byte of the text, the checksum left as it was
    MDB_val nv{data.size(), data.data()};
    ASSERT_EQ(mdb_cursor_put(cursor, &k, &nv, MDB_CURRENT), 0);
    ++changed;
  }
  mdb_cursor_close(cursor);
  ASSERT_EQ(mdb_txn_commit(txn), 0);
  mdb_env_close(env);
  ASSERT_EQ(changed, 1);
  EXPECT_EQ(
      RunInChild([] {
        std::wstring text;
        return ReadText(HKEY_LOCAL_MACHINE, kKey, NameOf(0).c_str(), &text) == ERROR_BADDB ? 0 : 1;
      }),
      0);
}

// Damage to LMDB's own page structure, made from a seed: 1 to 16 random bytes in the two meta
// pages or anywhere past them, or one page past them overwritten whole with random bytes.
enum class Damage { kMetaBytes, kBytesPastMeta, kWholePage };

std::string Damaged(const std::string& original, Damage damage, unsigned seed) {
  std::mt19937 random(seed);
  std::string damaged = original;
  const std::size_t pages = original.size() / kPage;
  if (damage == Damage::kWholePage) {
    std::size_t victim = 2 + random() % (pages - 2);
    for (std::size_t i = 0; i < kPage; ++i)
      damaged[victim * kPage + i] = static_cast<char>(random());
    return damaged;
  }
  int count = 1 + static_cast<int>(random() % 16);
  for (int i = 0; i < count; ++i) {
    std::size_t at = damage == Damage::kMetaBytes
                         ? random() % (2 * kPage)
                         : 2 * kPage + random() % (original.size() - 2 * kPage);
    damaged[at] = static_cast<char>(random());
  }
  return damaged;
}

struct DamageCase {
  const char* what;  // what it did to the reader before the store contained LMDB's failures
  Damage damage;
  unsigned seed;
};

const DamageCase kDamageCases[] = {
    {"meta page bytes (refused before mapping)", Damage::kMetaBytes, 1},
    {"bytes past the meta pages: SIGSEGV in LMDB", Damage::kBytesPastMeta, 138},
    {"bytes past the meta pages: SIGBUS in LMDB", Damage::kBytesPastMeta, 545},
    {"bytes past the meta pages: SIGBUS reading the format record", Damage::kBytesPastMeta, 1330},
    {"a page overwritten: SIGABRT from an assert of LMDB", Damage::kWholePage, 11},
    {"a page overwritten: SIGBUS in LMDB", Damage::kWholePage, 2},
    {"a page overwritten: SIGSEGV in LMDB", Damage::kWholePage, 74},
    {"a page overwritten: its key count below zero, LMDB searched it for ever", Damage::kWholePage,
     2009},
};

// A name that the damaged key's listing may give: one it really has (or the one written below).
bool RealName(const std::wstring& name, wchar_t first, int count) {
  if (name == L"new") return true;
  int index = 0;
  return name.size() == 4 && name[0] == first &&
         std::swscanf(name.c_str() + 1, L"%3d", &index) == 1 && index < count;
}

// The calls of a program on the damaged machine hive, twice over: each gives the right data,
// ERROR_BADDB, or finds a record missing (a damaged page can hide records from LMDB's search), and
// the second round finds the process alive after the first found the damage. Then the program's
// own hive, which is sound, still works. 0 when all of that held and some call found the damage.
int CallEverything(bool writes) {
  bool found = false;
  auto allowed = [&](LONG status) {
    found = found || status == ERROR_BADDB;
    return status == ERROR_SUCCESS || status == ERROR_BADDB || status == ERROR_FILE_NOT_FOUND;
  };
  auto listed = [&](LONG status, const std::vector<std::wstring>& names, wchar_t first, int count) {
    if (status != ERROR_NO_MORE_ITEMS && !allowed(status)) return false;
    return std::all_of(names.begin(), names.end(),
                       [&](const std::wstring& name) { return RealName(name, first, count); });
  };
  for (int round = 0; round < 2; ++round) {
    std::wstring text;
    for (int i = 0; i < kValues; ++i) {
      LONG status = ReadText(HKEY_LOCAL_MACHINE, kKey, NameOf(i).c_str(), &text);
      if (!allowed(status) || (status == ERROR_SUCCESS && text != TextOf(i))) return 1;
    }
    for (int i = 0; i < kSubKeys; ++i) {
      LONG status = ReadText(HKEY_LOCAL_MACHINE, SubKeyOf(i).c_str(), L"v", &text);
      if (!allowed(status) || (status == ERROR_SUCCESS && text != TextOf(i))) return 2;
    }
    HKEY key = nullptr;
    LONG opened = OpenKey(HKEY_LOCAL_MACHINE, kKey, &key, writes ? KEY_READ | KEY_WRITE : KEY_READ);
    if (!allowed(opened)) return 3;
    if (opened != ERROR_SUCCESS) continue;
    std::vector<std::wstring> names;
    if (!listed(ListValues(key, &names), names, L'v', kValues)) return 4;
    if (!listed(ListSubKeys(key, &names), names, L'k', kSubKeys)) return 5;
    if (!allowed(platform::ReadValuesAhead(key))) return 6;
    if (writes && (!allowed(SetText(key, L"new", L"x")) ||
                   !allowed(RegDeleteValueW(key, NameOf(3).c_str())) ||
                   !allowed(RegDeleteKeyW(key, L"k005")))) {
      return 7;
    }
    RegCloseKey(key);
  }
  if (!found) return 8;
  std::wstring text;
  if (WriteText(HKEY_CURRENT_USER, L"Mine", L"v", L"mine") != ERROR_SUCCESS) return 9;
  if (ReadText(HKEY_CURRENT_USER, L"Mine", L"v", &text) != ERROR_SUCCESS || text != L"mine") {
    return 10;
  }
  return 0;
}

// Each damage in the live file, read by root (a writer), and in the published copy, read by a user
// who may not write the hive; in a child each, so that a crash is a failed case.
TEST_F(StoreDamageTest, DamagedPagesNeverEndOrHangTheReader) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  const std::string snapshot_path = CurrentCopyPath(machine_folder());
  const std::string snapshot = ReadAll(snapshot_path);
  ASSERT_EQ(snapshot.size(), original_.size());
  for (bool published : {false, true}) {
    for (const DamageCase& c : kDamageCases) {
      SCOPED_TRACE(std::string(published ? "published copy, " : "live file, ") + c.what);
      const std::string& path = published ? snapshot_path : data_path_;
      WriteAll(path, Damaged(published ? snapshot : original_, c.damage, c.seed));
      unlink((machine_folder() + "/lock.mdb").c_str());
      // The reader's own hive: a new one, in a folder of its own.
      std::filesystem::remove_all(user_folder());
      if (published) {
        ASSERT_EQ(mkdir(user_folder().c_str(), 0700), 0);
        ASSERT_EQ(chown(user_folder().c_str(), 65534, 65534), 0);
      }
      EXPECT_EQ(RunInChild([&] {
                  if (published && !DropRoot()) return 100;
                  alarm(20);  // a reader that hangs ends as a failed case
                  return CallEverything(!published);
                }),
                0);
      WriteAll(data_path_, original_);
      WriteAll(snapshot_path, snapshot);
    }
  }
}

class FormatOneTest : public TempStoreTest {};

// A hive of the first format, without checksums: read as it is, and rewritten with them, whole,
// in the transaction of its first write.
TEST_F(FormatOneTest, IsReadAsItIsAndUpgradedByItsFirstWrite) {
  ASSERT_EQ(mkdir(user_folder().c_str(), 0700), 0);
  auto put = [](MDB_txn* txn, MDB_dbi db, const std::string& key, const std::string& data) {
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    MDB_val v{data.size(), const_cast<char*>(data.data())};
    return mdb_put(txn, db, &k, &v, 0);
  };
  auto index = [](store::Table table, std::uint64_t owner, std::u16string_view name) {
    store::IndexKey key(table, owner, name);
    return std::string(key.data(), key.size());
  };
  {
    MDB_env* env = nullptr;
    ASSERT_EQ(mdb_env_create(&env), 0);
    ASSERT_EQ(mdb_env_open(env, user_folder().c_str(), 0, 0600), 0);
    MDB_txn* txn = nullptr;
    MDB_dbi db;
    ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
    ASSERT_EQ(mdb_dbi_open(txn, nullptr, 0, &db), 0);
    std::string format, next;
    store::PutU32(format, 1);
    store::PutU64(next, 3);
    std::string text = std::string(reinterpret_cast<const char*>(TextBytes(L"old").data()),
                                   TextBytes(L"old").size());
    ASSERT_EQ(put(txn, db, "Mformat", format), 0);
    ASSERT_EQ(put(txn, db, "Mnext-id", next), 0);
    ASSERT_EQ(put(txn, db, index(store::Table::kNodes, 1, u""), store::EncodeNodeRecord(0, u"")),
              0);
    ASSERT_EQ(put(txn, db, index(store::Table::kNodes, 2, u""), store::EncodeNodeRecord(1, u"Old")),
              0);
    ASSERT_EQ(
        put(txn, db, index(store::Table::kKeys, 1, u"Old"), store::EncodeKeyRecord(2, u"Old")), 0);
    ASSERT_EQ(put(txn, db, index(store::Table::kValues, 2, u"v"),
                  store::EncodeValueRecord(REG_SZ, u"v", text.data(), text.size())),
              0);
    ASSERT_EQ(mdb_txn_commit(txn), 0);
    mdb_env_close(env);
  }
  EXPECT_EQ(RunInChild([] {
              std::wstring text;
              if (ReadText(HKEY_CURRENT_USER, L"Old", L"v", &text) || text != L"old") return 1;
              if (WriteText(HKEY_CURRENT_USER, L"New", L"v", L"new")) return 2;
              if (ReadText(HKEY_CURRENT_USER, L"Old", L"v", &text) || text != L"old") return 3;
              return 0;
            }),
            0);
  MDB_env* env = nullptr;
  ASSERT_EQ(mdb_env_create(&env), 0);
  ASSERT_EQ(mdb_env_open(env, user_folder().c_str(), MDB_RDONLY, 0600), 0);
  MDB_txn* txn = nullptr;
  MDB_dbi db;
  ASSERT_EQ(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn), 0);
  ASSERT_EQ(mdb_dbi_open(txn, nullptr, 0, &db), 0);
  MDB_cursor* cursor = nullptr;
  ASSERT_EQ(mdb_cursor_open(txn, db, &cursor), 0);
  MDB_val k, v;
  int records = 0;
  int change_records = 0;
  for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
    std::size_t payload = 0;
    EXPECT_TRUE(store::ChecksumHolds(k.mv_data, k.mv_size, v.mv_data, v.mv_size, &payload))
        << std::string(static_cast<const char*>(k.mv_data), 1);
    if (k.mv_size == 7 && std::memcmp(k.mv_data, "Mformat", 7) == 0) {
      EXPECT_EQ(store::GetU32(v.mv_data), 2u);
    }
    ++(*static_cast<const char*>(k.mv_data) == 'C' ? change_records : records);
  }
  EXPECT_EQ(records, 9);  // the six written, the new key's node and entry, its value
  // The upgrade rewrote every record, which no change record could list; the value's write after
  // it has one.
  EXPECT_EQ(change_records, 1);
  mdb_cursor_close(cursor);
  mdb_txn_abort(txn);
  mdb_env_close(env);
}

}  // namespace
}  // namespace orvanta::testing
