// What the tool does on Windows that it does not on Linux: it refuses what only the Linux store
// has, takes its command line as UTF-16, writes UTF-8, and puts an export in place whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/text/utf8.h"
#include "tests/support/store_helpers.h"
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

using OrvregWindowsTest = OrvregTest;

TEST_F(OrvregWindowsTest, RefusesWhatOnlyTheLinuxStoreHas) {
  struct Case {
    const char* args;
    const char* says;
  } const cases[] = {
      {"--store 'C:\\store' query HKCU", "--store: the registry on Windows is the system's"},
      {"check", "it has no hive files"},
      {"check --root HKLM", "it has no hive files"},
  };
  for (const Case& c : cases) {
    ToolRun run = Orvreg(c.args);
    EXPECT_EQ(run.exit_code, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
  }
}

// Names and text beyond ASCII, one beyond the Basic Multilingual Plane among them, reach the
// registry whole from the command line, and come back as UTF-8 bytes.
TEST_F(OrvregWindowsTest, CommandLineIsUtf16AndOutputUtf8) {
  const std::string key =
      "HKCU\\Software\\Gr\xC3\xBC\xC3\x9F"
      "e";
  const std::string name = "\xE2\x82\xAC";
  const std::string data = "\xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9";
  ASSERT_EQ(Orvreg("set '" + key + "' '" + name + "' --type REG_SZ '" + data + "'").exit_code, 0);
  std::wstring stored;
  ASSERT_EQ(ReadText(HKEY_CURRENT_USER, text::FromUtf8(key.substr(5)).c_str(),
                     text::FromUtf8(name).c_str(), &stored),
            ERROR_SUCCESS);
  EXPECT_EQ(stored, text::FromUtf8(data));
  EXPECT_EQ(stored.size(), 6u);  // a surrogate pair and four characters
  ToolRun query = Orvreg("query '" + key + "'");
  EXPECT_EQ(query.exit_code, 0) << query.err;
  EXPECT_EQ(query.out,
            "HKEY_CURRENT_USER\\Software\\Gr\xC3\xBC\xC3\x9F"
            "e\n    " +
                name + "    REG_SZ    " + data + "\n");
}

// An export takes the place of the file it replaces in one step and leaves nothing beside it.
TEST_F(OrvregWindowsTest, ExportReplacesItsFileWhole) {
  ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Maker' v --type REG_SZ user").exit_code, 0);
  const std::string file = FilePath("out.reg");
  ASSERT_TRUE(WriteFile(file, std::string(100000, 'x')));
  ToolRun run = Orvreg("export 'HKCU\\Software\\Maker' '" + file + "'");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(file), Utf16File("Windows Registry Editor Version 5.00\r\n\r\n"
                                      "[HKEY_CURRENT_USER\\Software\\Maker]\r\n"
                                      "\"v\"=\"user\"\r\n\r\n"));
  std::size_t files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(file).parent_path())) {
    if (entry.is_regular_file()) ++files;
  }
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace orvanta::testing
