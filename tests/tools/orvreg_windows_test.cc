// What the tool does on Windows that it does not on Linux: it refuses what only the Linux store
// has, takes its command line as UTF-16, writes UTF-8, and puts an export in place whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

// The names of the files in `folder`.
std::set<std::wstring> FilesIn(const std::filesystem::path& folder) {
  std::set<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().wstring());
  }
  return names;
}

// Half of a surrogate pair alone is no text that UTF-8 can carry: made U+FFFD, a word could name
// another key, value or file than the one given (here a file that lies beside the one named). Such
// a word is refused by its place before any command runs, and nothing is written.
TEST_F(OrvregWindowsTest, ArgumentsThatAreNotUtf16AreRefused) {
  ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Maker' v --type REG_SZ user").exit_code, 0);
  const std::filesystem::path folder =
      std::filesystem::path(text::FromUtf8(FilePath("x"))).parent_path();
  const std::wstring high = L"\xD800", low = L"\xDC00";
  std::ofstream other(folder / L"a\xFFFD.reg", std::ios::binary);
  other << "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Maker]\r\n\"v\"=\"other\"\r\n";
  other.close();
  ASSERT_TRUE(other);
  const std::wstring taken = (folder / (L"a" + high + L".reg")).wstring();
  const std::wstring fresh = (folder / (L"b" + high + L".reg")).wstring();
  const std::string shown = text::ToUtf8(folder.wstring());
  struct Case {
    std::vector<std::wstring> words;
    std::string says;
  } const cases[] = {
      {{L"set", L"HKCU\\Software\\X", L"a" + high + L"z", L"--type", L"REG_SZ", L"x"},
       "argument 3 (\"a\\uD800z\")"},
      {{L"set", L"HKCU\\Software\\X" + low, L"v", L"--type", L"REG_SZ", L"x"},
       "argument 2 (\"HKCU\\Software\\X\\uDC00\")"},
      {{L"set", L"HKCU\\Software\\X", L"v", L"--type", L"REG_SZ", L"x" + high},
       "argument 6 (\"x\\uD800\")"},
      {{L"set", L"HKCU\\Software\\X", L"v", L"--type", L"REG_MULTI_SZ", L"ok",
        L"\xD83D\xDE00" + low + high},
       "argument 7 (\"\xF0\x9F\x98\x80\\uDC00\\uD800\")"},
      {{L"query", L"HKCU\\Software\\Maker", high}, "argument 3 (\"\\uD800\")"},
      {{L"import", taken}, "argument 2 (\"" + shown + "\\a\\uD800.reg\")"},
      {{L"export", L"HKCU\\Software\\Maker", fresh},
       "argument 3 (\"" + shown + "\\b\\uD800.reg\")"},
      {{L"--version", low}, "argument 2 (\"\\uDC00\")"},
  };
  const std::string before = Snapshot();
  const std::set<std::wstring> files = FilesIn(folder);
  for (const Case& c : cases) {
    ToolRun run = RunOrvreg(c.words);
    EXPECT_EQ(run.exit_code, 2) << c.says;
    EXPECT_EQ(run.out, "") << c.says;
    EXPECT_NE(run.err.find("orvreg: " + c.says + " is not valid UTF-16"), std::string::npos)
        << c.says << ": " << run.err;
    EXPECT_EQ(Snapshot(), before) << c.says;
    EXPECT_EQ(FilesIn(folder), files) << c.says;
  }
}

// --encoding names a code page that reads the same on every machine and tells the bytes that are
// no text in it; UTF-8 by its name too, as on Linux.
TEST_F(OrvregWindowsTest, EncodingNamesACodePageThatChecksItsText) {
  const std::string latin = "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"t\"=\"caf\xE9\"\r\n";
  const std::string utf8 = "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"t\"=\"caf\xC3\xA9\"\r\n";
  const std::string surrogate = "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"t\"=\"\xED\xA0\x80\"\r\n";
  const std::string overlong = "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"t\"=\"\xC0\xA2\"\r\n";
  const char* const read = "+ HKEY_CURRENT_USER\\A : t = REG_SZ \"caf\xC3\xA9\"";
  const char* const machine = "names no code page: 0 to 3 stand for whichever one the machine uses";
  struct Case {
    const char* name;
    const std::string& file;
    int exit_code;
    const char* says;  // in the output when it is 0, else in the error
  } const cases[] = {
      {"CP1252", latin, 0, read},
      {"windows-1252", latin, 0, read},
      {"1252", latin, 0, read},
      {"UTF-8", utf8, 0, read},
      {"utf8", utf8, 0, read},
      {"65001", utf8, 0, read},
      {"UTF-8", latin, 1, "line 3: the line is not valid UTF-8 text"},
      {"UTF-8", surrogate, 1, "line 3: the line is not valid UTF-8 text"},
      {"UTF-8", overlong, 1, "line 3: the line is not valid UTF-8 text"},
      {"0", latin, 2, machine},
      {"1", latin, 2, machine},
      {"2", latin, 2, machine},
      {"3", latin, 2, machine},
      {"CP1", latin, 2, machine},
      {"WINDOWS-3", latin, 2, machine},
      {"65000", latin, 2, "Windows cannot tell which bytes are no text in code page 65000"},
      {"42", latin, 2, "code page 42"},
      {"50220", latin, 2, "code page 50220"},
      {"NO-SUCH-SET", latin, 2, "Windows knows no code page NO-SUCH-SET"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(FilePath("in.reg"), c.file));
    ToolRun run = Orvreg(std::string("import --dry-run --encoding ") + c.name + " '" +
                         FilePath("in.reg") + "'");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.err;
    const std::string& said = c.exit_code == 0 ? run.out : run.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
  }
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
