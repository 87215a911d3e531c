// Damaged hive files: every call gives an error or the right data, never wrong data, and no call
// ends in a signal. LMDB keeps no checksums; the store checks the file against its meta pages
// before mapping it, every record against its checksum and the file's length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lmdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/store/batch.h"
#include "platform/store/hive_files.h"
#include "platform/store/records.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

constexpr const wchar_t kKey[] = L"Software\\Damage";
constexpr int kValues = 300;

std::wstring NameOf(int i) {
  wchar_t name[8];
  std::swprintf(name, 8, L"v%03d", i);
  return name;
}
std::wstring TextOf(int i) { return L"value-" + NameOf(i) + L"-" + std::wstring(120, L'x'); }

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
    ASSERT_EQ(RunInChild([] {
                std::vector<store::Change> changes;
                for (int i = 0; i < kValues; ++i) {
                  Bytes text = TextBytes(TextOf(i));
                  changes.push_back(
                      {store::Change::Kind::kSetValue, kKey, NameOf(i), REG_SZ, text});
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
  } const cases[] = {{"magic", 16}, {"version", 20}, {"page size", 40}, {"last page", 152}};
  for (const Case& c : cases) {
    for (std::size_t page : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.what) + " of meta page " + std::to_string(page));
      std::string damaged = original_;
      damaged[page * 4096 + c.offset + 3] ^= 0x40;
      EXPECT_EQ(ReadEverything(damaged), 0);
    }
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
  EXPECT_EQ(RunInChild([] {
              std::wstring text;
              return ReadText(HKEY_LOCAL_MACHINE, kKey, NameOf(0).c_str(), &text) == ERROR_BADDB
                         ? 0
                         : 1;
            }),
            0);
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
    ASSERT_EQ(put(txn, db, index(store::Table::kKeys, 1, u"Old"), store::EncodeKeyRecord(2, u"Old")),
              0);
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
