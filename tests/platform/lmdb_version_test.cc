// The store's pin on the LMDB versions whose layout it reads itself (data_file.h), and the check of
// the library the process loaded, made where every hive opening and orvreg check pass.
#include "platform/store/layout/lmdb_version.h"

#include <gtest/gtest.h>
#include <lmdb.h>

#include <string>

#include "platform/registry_changes.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/layout/data_file.h"
#include "platform/store/verify/verify.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

TEST(LmdbVersionTest, OnlyTheVersionsOfTheKnownLayoutAreKnownWithTheirTextNamingBoth) {
  struct Case {
    int major, minor, patch;
    bool known;
    const char* shown;  // the version as the problem text names it
  } const cases[] = {
      {0, 9, 0, true, "0.9.0"},    {0, 9, 14, true, "0.9.14"},  {0, 9, 31, true, "0.9.31"},
      {0, 8, 33, false, "0.8.33"}, {0, 10, 0, false, "0.10.0"}, {1, 0, 0, false, "1.0.0"},
      {1, 9, 0, false, "1.9.0"},   {0, 90, 0, false, "0.90.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(store::LayoutKnows(c.major, c.minor), c.known);
    if (c.known) continue;
    std::string problem = store::UnknownLmdbProblem(c.major, c.minor, c.patch);
    EXPECT_NE(problem.find(std::string("version ") + c.shown + ","), std::string::npos) << problem;
    EXPECT_NE(problem.find("LMDB 0.9.x"), std::string::npos) << problem;
  }
}

class LoadedLmdbTest : public TempStoreTest {};

TEST_F(LoadedLmdbTest, TheLoadedLibraryOpensAndChecksAHive) {
  int major = 0, minor = 0, patch = 0;
  mdb_version(&major, &minor, &patch);
  ASSERT_TRUE(store::LayoutKnows(major, minor)) << major << "." << minor << "." << patch;
  std::string problem;
  EXPECT_EQ(store::CheckLoadedLmdb(&problem), ERROR_SUCCESS) << problem;

  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Software\\Kelvane", L"Pinned", L"0.9"), ERROR_SUCCESS)
      << platform::DescribeLastFailure(HKEY_CURRENT_USER);
  std::wstring read;
  ASSERT_EQ(ReadText(HKEY_CURRENT_USER, L"Software\\Kelvane", L"Pinned", &read), ERROR_SUCCESS);
  EXPECT_EQ(read, L"0.9");

  store::HiveFolder folder;
  ASSERT_EQ(folder.Open(store::LocateHive(store::Root::kUser), false, &problem), ERROR_SUCCESS)
      << problem;
  store::HiveReport report;
  ASSERT_EQ(store::VerifyHiveFile(folder, store::kDataFile, &report, &problem), ERROR_SUCCESS)
      << problem;
  EXPECT_TRUE(report.lmdb);
  EXPECT_TRUE(report.clean());
}

}  // namespace
}  // namespace orvanta::testing
