// A commit may take pages and let them go again before it ends (a wide removal does; so do
// records put and removed in one transaction): LMDB counts them in the last page in use, lists
// them as free and never writes them, so the file ends before them. Such a hive is sound: every
// process reads it, orvreg check finds it clean, and the next writer lengthens the file.
#include <gtest/gtest.h>
#include <lmdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/store/verify/verify.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

const wchar_t kKey[] = L"Software\\Kelvane\\Kept";

class UnwrittenPagesTest : public TempStoreTest {
 protected:
  // The data file's length, and the length that its last page in use asks for.
  struct Lengths {
    std::uint64_t file = 0;
    std::uint64_t in_use = 0;
  };
  Lengths Measure() {
    Lengths lengths;
    MDB_env* env = nullptr;
    MDB_envinfo info{};
    MDB_stat stat{};
    if (mdb_env_create(&env) == 0 &&
        mdb_env_open(env, (user_folder() + "/data.mdb").c_str(),
                     MDB_RDONLY | MDB_NOLOCK | MDB_NOSUBDIR, 0) == 0 &&
        mdb_env_info(env, &info) == 0 && mdb_env_stat(env, &stat) == 0) {
      lengths.in_use = (std::uint64_t{info.me_last_pgno} + 1) * stat.ms_psize;
    }
    mdb_env_close(env);
    struct stat file;
    if (::stat((user_folder() + "/data.mdb").c_str(), &file) == 0) {
      lengths.file = static_cast<std::uint64_t>(file.st_size);
    }
    return lengths;
  }

  // Commits as LMDB alone makes them, which nothing lengthens after: records put, then all of
  // them removed in one transaction, whose merges let go of pages that it had just taken.
  void CommitPagesLetGo() {
    MDB_env* env = nullptr;
    ASSERT_EQ(mdb_env_create(&env), 0);
    ASSERT_EQ(mdb_env_set_mapsize(env, std::size_t{64} << 20), 0);
    ASSERT_EQ(mdb_env_open(env, user_folder().c_str(), 0, 0600), 0);
    std::string data(200, 'x');
    for (bool removing : {false, true}) {
      MDB_txn* txn = nullptr;
      MDB_dbi db = 0;
      ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
      ASSERT_EQ(mdb_dbi_open(txn, nullptr, 0, &db), 0);
      for (int i = 0; i < 3000; ++i) {
        std::string name = "~passing " + std::to_string(i);
        MDB_val key{name.size(), name.data()};
        MDB_val value{data.size(), data.data()};
        ASSERT_EQ(removing ? mdb_del(txn, db, &key, nullptr) : mdb_put(txn, db, &key, &value, 0),
                  0);
      }
      ASSERT_EQ(mdb_txn_commit(txn), 0);
    }
    mdb_env_close(env);
  }
};

TEST_F(UnwrittenPagesTest, HiveEndingBeforeFreePagesIsReadCheckedAndLengthened) {
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_CURRENT_USER, kKey, L"v", L"kept") ? 1 : 0; }),
            0);
  ASSERT_NO_FATAL_FAILURE(CommitPagesLetGo());
  Lengths before = Measure();
  ASSERT_LT(before.file, before.in_use) << "the commit wrote every page it counts";
  EXPECT_EQ(RunInChild([] {
              std::wstring text;
              return ReadText(HKEY_CURRENT_USER, kKey, L"v", &text) == ERROR_SUCCESS &&
                             text == L"kept"
                         ? 0
                         : 1;
            }),
            0);
  std::ifstream file(user_folder() + "/data.mdb", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string image = bytes.str();
  store::HiveReport report = store::VerifyHiveImage(
      reinterpret_cast<const unsigned char*>(image.data()), image.size());
  EXPECT_TRUE(report.clean());
  EXPECT_EQ(RunInChild([] { return WriteText(HKEY_CURRENT_USER, kKey, L"w", L"more") ? 1 : 0; }),
            0);
  Lengths after = Measure();
  EXPECT_GE(after.file, after.in_use);
  EXPECT_EQ(RunInChild([] {
              std::wstring text;
              return ReadText(HKEY_CURRENT_USER, kKey, L"w", &text) == ERROR_SUCCESS &&
                             text == L"more"
                         ? 0
                         : 1;
            }),
            0);
}

}  // namespace
}  // namespace orvanta::testing
