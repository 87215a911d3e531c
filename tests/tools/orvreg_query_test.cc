// The tool run as a process against a store that the test fills.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "tests/support/store_helpers.h"
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

using OrvregQueryTest = OrvregTest;

TEST_F(OrvregQueryTest, ShowsValuesByTypeAndSubKeys) {
  HKEY key = nullptr;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, L"Software\\Kelvane\\Orvanta", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, L"Orvanta Path", L"/opt/orvanta \u00E9"), ERROR_SUCCESS);
  // The bytes of a REG_DWORD are stored lowest first, so 2A 00 00 00 is the 0x2A expected below.
  ASSERT_EQ(SetBytes(key, L"Flags", REG_DWORD, {0x2A, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(key, L"Blob", REG_BINARY, {0x00, 0xAB}), ERROR_SUCCESS);
  // Five UTF-16 units, low byte first: a, its end, b, its end, and the empty string that closes
  // the list.
  ASSERT_EQ(SetBytes(key, L"List", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}),
            ERROR_SUCCESS);
  HKEY child = nullptr;
  // This makes Devices on the way to MS1. The plain query must list Devices but not MS1, which
  // only the recursive one reaches.
  ASSERT_EQ(CreateKey(key, L"Devices\\MS1", &child), ERROR_SUCCESS);
  ASSERT_EQ(SetText(child, L"", L"default"), ERROR_SUCCESS);
  RegCloseKey(child);
  RegCloseKey(key);

  ToolRun flat = Orvreg("query 'hklm\\Software\\Kelvane\\Orvanta'");
  EXPECT_EQ(flat.exit_code, 0);
  // The values come sorted by name, not in the order they were set. The second string of List is
  // indented by 28 columns, 4 + 4 + 4 + 12 + 4, to stand under the first.
  EXPECT_EQ(flat.out,
            "HKEY_LOCAL_MACHINE\\Software\\Kelvane\\Orvanta\n"
            "    Blob    REG_BINARY    00AB\n"
            "    Flags    REG_DWORD    0x2A\n"
            "    List    REG_MULTI_SZ    a\n"
            "                            b\n"
            "    Orvanta Path    REG_SZ    /opt/orvanta \xC3\xA9\n"
            "HKEY_LOCAL_MACHINE\\Software\\Kelvane\\Orvanta\\Devices\n");

  ToolRun deep = Orvreg("query 'HKLM\\Software' --recursive");
  EXPECT_EQ(deep.exit_code, 0);
  // An empty value name is shown as (Default). The pair of lines is searched for because the
  // parent keys are printed too.
  EXPECT_NE(deep.out.find("HKEY_LOCAL_MACHINE\\Software\\Kelvane\\Orvanta\\Devices\\MS1\n"
                          "    (Default)    REG_SZ    default\n"),
            std::string::npos)
      << deep.out;
}

// Code 1 is for a well-formed query whose key is absent; code 2 is for a command line that is
// wrong in itself, such as an unknown root or an empty name between two backslashes.
TEST_F(OrvregQueryTest, FailuresHaveTheirExitCodes) {
  struct Case {
    const char* args;
    int exit_code;
    const char* says;
  } const cases[] = {
      {"query 'HKLM\\Missing'", 1, "no such key"},
      {"query 'HKEY_CLASSES_ROOT\\x'", 2, "must begin with"},
      {"query", 2, "usage"},
      {"query HKLM --bogus", 2, "unknown option"},
      {"frobnicate", 2, "unknown command"},
      {"query 'HKLM\\a\\\\b'", 2, "empty"},
  };
  for (const Case& c : cases) {
    ToolRun run = Orvreg(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args;
    // Messages go to standard error only, so a script that reads the output never takes one for
    // data.
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
  }
}

}  // namespace
}  // namespace orvanta::testing
