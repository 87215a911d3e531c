// Commands called in-process, so that the store can be made to fail under them: a failure after
// part of the work leaves nothing behind, or is reported for what it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/store/testing.h"
#include "tests/support/store_helpers.h"
#include "tests/tools/orvreg_run.h"
#include "tools/orvreg/command.h"

namespace orvanta::testing {
namespace {

using OrvregInProcessTest = OrvregTest;
using store::Operation;

TEST_F(OrvregInProcessTest, SetThatCannotStoreItsValueTakesBackTheKeysItMade) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"A", L"kept", L"1"), ERROR_SUCCESS);
  store::testing::FailNext(Operation::kSetValue, ERROR_DISK_FULL);
  ::testing::internal::CaptureStderr();
  int code = orvreg::RunSet({{"HKCU\\A\\B\\C", "v", "x"}, {}, {{"--type", "REG_SZ"}}});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, orvreg::kFailed);
  EXPECT_NE(err.find("the hive is full"), std::string::npos) << err;
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"A\\B", &key), ERROR_FILE_NOT_FOUND);
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"A", L"kept", &text), ERROR_SUCCESS);
  EXPECT_EQ(store::testing::OpenHandleCount(), 0u) << "the failed set left a handle open";
}

// When the second hive's transaction fails after the first committed, the tool says so.
TEST_F(OrvregInProcessTest, ImportSaysWhichHiveWasChangedWhenTheSecondFails) {
#if defined(_WIN32)
  GTEST_SKIP() << "the system registry has no size to be made small enough to fill";
#else
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, L"Opened", L"v", L"1"), ERROR_SUCCESS);
  store::testing::SetMapSize(64 * 1024);  // the user hive, opened next, fills at once
  std::string file = "Windows Registry Editor Version 5.00\n[HKLM\\M]\n\"v\"=\"1\"\n[HKCU\\U]\n";
  for (int i = 0; i < 200; ++i)
    file += "\"v" + std::to_string(i) + "\"=\"" + std::string(500, 'x') + "\"\n";
  ASSERT_TRUE(WriteFile(FilePath("big.reg"), file));
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  int code = orvreg::RunImport({{FilePath("big.reg")}, {}, {}});
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, orvreg::kFailed);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("the hive is full"), std::string::npos) << err;
  EXPECT_NE(err.find("the changes to HKEY_LOCAL_MACHINE were applied, those to HKEY_CURRENT_USER "
                     "were not"),
            std::string::npos)
      << err;
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, L"M", L"v", &text), ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"U", &key), ERROR_FILE_NOT_FOUND);
#endif
}

}  // namespace
}  // namespace orvanta::testing
