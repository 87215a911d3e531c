// orvreg export --encoding NAME as a process: the lines of the UTF-16LE export in an 8-bit code
// set, which import --encoding NAME reads back; a text that the code set cannot carry is written
// as hex(1), a name that it cannot carry fails the export.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

class OrvregExportEncodingTest : public OrvregTest {
 protected:
  // HKCU\Café: a name and texts in CP1252, and a text with a character it lacks.
  void SetUp() override {
    OrvregTest::SetUp();
    ASSERT_TRUE(
        WriteFile(FilePath("in.reg"),
                  Utf16File("Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Caf\xC3\xA9]\r\n"
                            "\"caf\xC3\xA9\"=\"\xE2\x82\xAC na\xC3\xAFve \\\"q\\\" \\\\\"\r\n"
                            "\"omega\"=\"\xCE\xA9\"\r\n\r\n")));
    ToolRun import = Orvreg("import '" + FilePath("in.reg") + "'");
    ASSERT_EQ(import.exit_code, 0) << import.err;
  }
};

TEST_F(OrvregExportEncodingTest, Cp1252ExportWritesWhatItLacksAsHexAndImportsBackTheSame) {
  ToolRun run = Orvreg("export --encoding CP1252 'HKCU\\Caf\xC3\xA9' '" + FilePath("cp.reg") + "'");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(FilePath("cp.reg")),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Caf\xE9]\r\n"
            "\"caf\xE9\"=\"\x80 na\xEFve \\\"q\\\" \\\\\"\r\n"
            "\"omega\"=hex(1):a9,03,00,00\r\n\r\n");

  ASSERT_EQ(Orvreg("export 'HKCU\\Caf\xC3\xA9' '" + FilePath("direct.reg") + "'").exit_code, 0);
  ASSERT_EQ(Orvreg("delete 'HKCU\\Caf\xC3\xA9'").exit_code, 0);
  ToolRun import = Orvreg("import --encoding CP1252 '" + FilePath("cp.reg") + "'");
  ASSERT_EQ(import.exit_code, 0) << import.err;
  ASSERT_EQ(Orvreg("export 'HKCU\\Caf\xC3\xA9' '" + FilePath("again.reg") + "'").exit_code, 0);
  EXPECT_EQ(ReadFile(FilePath("again.reg")), ReadFile(FilePath("direct.reg")));
}

// Standard output gets the bytes that a file would.
TEST_F(OrvregExportEncodingTest, StandardOutputGetsTheFileBytes) {
  for (const char* encoding : {"UTF-8", "CP1252"}) {
    const std::string options =
        std::string("export --encoding ") + encoding + " 'HKCU\\Caf\xC3\xA9' ";
    ASSERT_EQ(Orvreg(options + "'" + FilePath("file.reg") + "'").exit_code, 0) << encoding;
    ToolRun run = Orvreg(options + "-");
    EXPECT_EQ(run.exit_code, 0) << encoding << ": " << run.err;
    EXPECT_EQ(run.out, ReadFile(FilePath("file.reg"))) << encoding;
    EXPECT_EQ(run.out.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u) << encoding;
  }
}

// A name has no hex form: one that the code set cannot carry fails the export, naming it, and
// leaves the file as it was. So does a code set that is not known.
TEST_F(OrvregExportEncodingTest, NamesTheCodeSetLacksAndUnknownCodeSetsFailTheExport) {
  ASSERT_EQ(Orvreg("set 'HKCU\\Names\\\xCE\xA9' v --type REG_SZ x").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKCU\\Values' '\xCE\xA9' --type REG_SZ x").exit_code, 0);
  ASSERT_TRUE(WriteFile(FilePath("kept.reg"), "kept"));
  struct Case {
    const char* args;
    int exit_code;
    const char* says;
  } const cases[] = {
      {"--encoding CP1252 'HKCU\\Names'", 1,
       "HKEY_CURRENT_USER\\Names\\\xCE\xA9: the key name holds a character that CP1252 cannot "
       "carry"},
      {"--encoding CP1252 'HKCU\\Values'", 1,
       "HKEY_CURRENT_USER\\Values: the name of the value \"\xCE\xA9\" holds a character that "
       "CP1252 cannot carry"},
      {"--encoding NO-SUCH-SET 'HKCU\\Values'", 2, "--encoding: "},
  };
  for (const Case& c : cases) {
    ToolRun run = Orvreg(std::string("export ") + c.args + " '" + FilePath("kept.reg") + "'");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    EXPECT_EQ(ReadFile(FilePath("kept.reg")), "kept") << c.args;
  }
  // UTF-8 carries every name.
  EXPECT_EQ(Orvreg("export --encoding UTF-8 'HKCU\\Values' -").exit_code, 0);
}

}  // namespace
}  // namespace orvanta::testing
