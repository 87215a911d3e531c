// Commands called in-process, so that the store can be made to fail under them: a failure after
// part of the work leaves nothing behind, or is reported for what it is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/store/hooks/testing.h"
#include "tests/support/store_helpers.h"
#include "tests/tools/orvreg_run.h"
#include "tools/orvreg/command.h"

namespace orvanta::testing {
namespace {

using OrvregInProcessTest = OrvregTest;
using store::Operation;

// A exists with a value before the command runs, so of the path HKCU\A\B\C the command has to make
// only B and C. Taking back those two and nothing more is what the checks at the end tell apart.
TEST_F(OrvregInProcessTest, SetThatCannotStoreItsValueTakesBackTheKeysItMade) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"A", L"kept", L"1"), ERROR_SUCCESS);
  // Armed after the WriteText above, which stores a value itself and would otherwise meet the
  // fault in the command's place.
  store::testing::FailNext(Operation::kSetValue, ERROR_DISK_FULL);
  ::testing::internal::CaptureStderr();
  // The three lists of Args are the plain arguments, the flags without a value and the options
  // with one.
  int code = orvreg::RunSet({{"HKCU\\A\\B\\C", "v", "x"}, {}, {{"--type", "REG_SZ"}}});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, orvreg::kFailed);
  EXPECT_NE(err.find("the hive is full"), std::string::npos) << err;
  HKEY key = nullptr;
  // C cannot exist without its parent, so a missing B shows that both new keys are gone.
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"A\\B", &key), ERROR_FILE_NOT_FOUND);
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"A", L"kept", &text), ERROR_SUCCESS);
  // The command ran in this process, so a handle that it forgot on its failure path would still be
  // counted here.
  EXPECT_EQ(store::testing::OpenHandleCount(), 0u) << "the failed set left a handle open";
}

// When the second hive's transaction fails after the first committed, the tool says so.
TEST_F(OrvregInProcessTest, ImportSaysWhichHiveWasChangedWhenTheSecondFails) {
#if defined(_WIN32)
  GTEST_SKIP() << "the system registry has no size to be made small enough to fill";
#else
  // This opens the machine hive while the map still has its usual size, so the limit set next
  // leaves that hive room for its change.
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, L"Opened", L"v", L"1"), ERROR_SUCCESS);
  store::testing::SetMapSize(64 * 1024);  // the user hive, opened next, fills at once
  // The HKLM section stands first, so its transaction is committed before the one for HKCU starts
  // to fill its hive.
  std::string file = "Windows Registry Editor Version 5.00\n[HKLM\\M]\n\"v\"=\"1\"\n[HKCU\\U]\n";
  // 200 values of 500 characters are 100,000 characters, more than the 65,536 bytes of the map
  // even at one byte each.
  for (int i = 0; i < 200; ++i)
    file += "\"v" + std::to_string(i) + "\"=\"" + std::string(500, 'x') + "\"\n";
  ASSERT_TRUE(WriteFile(FilePath("big.reg"), file));
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  int code = orvreg::RunImport({{FilePath("big.reg")}, {}, {}});
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, orvreg::kFailed);
  // The line that counts applied changes belongs to success; a half-applied import must not print
  // it.
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("the hive is full"), std::string::npos) << err;
  EXPECT_NE(err.find("the changes to HKEY_LOCAL_MACHINE were applied, those to HKEY_CURRENT_USER "
                     "were not"),
            std::string::npos)
      << err;
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, L"M", L"v", &text), ERROR_SUCCESS);
  HKEY key = nullptr;
  // The key U and the first values would have fitted, but they share a transaction with the value
  // that did not, so none of them stays.
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"U", &key), ERROR_FILE_NOT_FOUND);
#endif
}

// When the registry refuses a change and then the putting back of what was made before it, the
// tool says that some changes could not be undone, and what, never that nothing was changed.
TEST_F(OrvregInProcessTest, ChangesThatCannotBeUndoneAreReportedSo) {
#if !defined(_WIN32)
  GTEST_SKIP() << "a transaction that fails is never committed: there is nothing to put back";
#else
  // The order matters: the deletion of v must succeed first, so that there is something to put
  // back when setting w is refused.
  ASSERT_TRUE(WriteFile(FilePath("two.reg"),
                        "Windows Registry Editor Version 5.00\n[HKCU\\A]\n"
                        "\"v\"=-\n[HKCU\\B]\n\"w\"=\"x\"\n"));
  struct Case {
    const char* what;
    int (*run)(const orvreg::Args& args);
    orvreg::Args args;
    // Each pair is an operation and how many of its next calls fail. For the import, the first
    // failing kSetValue is the one for w and the second is the attempt to write v back; deleting v
    // is no set and passes. For the delete, one refused deletion starts the undoing and one
    // refused creation stops T from returning.
    std::vector<std::pair<Operation, int> > faults;
    std::vector<std::string> said;
  } const cases[] = {
      {"import: a value deleted, then another that cannot be set",
       orvreg::RunImport,
       {{FilePath("two.reg")}, {}, {}},
       {{Operation::kSetValue, 2}},
       {"some changes to HKEY_CURRENT_USER were made and could not be undone",
        "could not write back the value \"v\" of HKEY_CURRENT_USER\\A"}},
      {"delete --recursive: a tree that cannot be deleted nor written back",
       orvreg::RunDelete,
       {{"HKCU\\T"}, {"--recursive"}, {}},
       {{Operation::kDeleteKey, 1}, {Operation::kCreateKey, 1}},
       {"could not all be put back", "could not write back the key HKEY_CURRENT_USER\\T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases start from the same keys, which are written anew because the case before has
    // damaged them. The faults are armed afterwards, so these writes do not use them up.
    ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"A", L"v", L"1"), ERROR_SUCCESS);
    ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"T\\Sub", L"v", L"1"), ERROR_SUCCESS);
    for (const auto& [operation, count] : c.faults) {
      store::testing::FailNext(operation, ERROR_DISK_FULL, count);
    }
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    int code = c.run(c.args);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    // A fault that the command did not reach would otherwise strike the WriteText calls of the
    // next case.
    store::testing::ClearFaults();
    EXPECT_EQ(code, orvreg::kFailed);
    EXPECT_EQ(out, "");
    for (const std::string& said : c.said) EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find("nothing was changed"), std::string::npos) << err;
  }
#endif
}

}  // namespace
}  // namespace orvanta::testing
