// Value keys for a user who may read their keys but not write them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "orvanta/valkeys.h"
#include "tests/support/child_process.h"
#include "tests/valkeys/valkey_test.h"

namespace orvanta::testing {
namespace {

class ValKeyAccessTest : public ValKeyTest {};

TEST_F(ValKeyAccessTest, AReadOnlyUserFindsTheKeyButItsLoadFailsAndTheRecordKeepsItsDefaults) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  const std::wstring record = Product(L"Tests\\Own\\Rec");
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, record.c_str(), L"Default", L"42"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, record.c_str(), L"Array Size", L"-1"), ERROR_SUCCESS);

  int result = RunInChild([] {
    if (!DropRoot()) return 10;
    CKRegKey parent(HKEY_LOCAL_MACHINE, L"Tests", 0, 0);
    if (parent.IsValid() != 1) return 11;
    {
      CIntValKey key(parent, kOwnName, kRecordName, 0, 1);
      // The key part looked with KEY_READ only and found the key; the Load could not open it for
      // writing, so nothing was read.
      if (key.IsValid() != 1) return 12;
      if (key.Validation.Default != 0 || key.Validation.MaxLength != 11) return 13;
      key.Validation.Default = 7;
      if (key.Load() != 0 || key.Validation.Default != 7) return 14;
      if (key.Save() != 0) return 15;
    }  // the save on destruction fails the same way
    // A malformed list is never reached: the range key's Load fails before it reads anything.
    CIntRangeValKey range(parent, kOwnName, kRecordName, 0, 0);
    if (range.IsValid() != 1 || range.Load() != 0 || range.Save() != 0) return 16;
    CListValKey list(parent, kOwnName, kRecordName, 0, 0);
    if (list.Load() != 0 || list.Save() != 0) return 17;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(StoredValueNames(HKEY_LOCAL_MACHINE, record),
            (std::vector<std::wstring>{L"Array Size", L"Default"}));
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, record, L"Default"), L"42");
}

}  // namespace
}  // namespace orvanta::testing
