// Files imported and exported again by the tool, as a process: what comes out is what went in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

using OrvregRoundTripTest = OrvregTest;

// Expected exports are compared byte for byte, so the CRLF endings and the blank line after the
// version line are part of the text.
const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Builds the one file whose data is too long for a line, wrapped where the writer is expected to
// wrap it. Since 37 is odd, the 200 bytes (00, 25, 4a, 6f and so on) are all different, so one
// lost or swapped at a line break shows.
std::string LongBinary() {
  std::string file = kHeader + "[HKEY_CURRENT_USER\\Blob]\r\n\"long\"=hex:";
  // The width already used on the last line: `"long"=hex:` takes 11 columns, so the first line has
  // room for fewer bytes than those after it.
  std::size_t column = file.size() - file.rfind('\n') - 1;
  for (int i = 0; i < 200; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", (i * 37) & 0xff);
    std::string piece = std::string(pair) + (i + 1 < 200 ? "," : "");
    // A byte that is not the last also needs a column for the backslash that may follow it, and no
    // line may pass 79. The first line takes 22 bytes: 11 + 22 * 3 = 77, and 78 with the
    // backslash; a 23rd would need 81. Continuation lines start at column 2 and take 25.
    if (column + piece.size() + (i + 1 < 200 ? 1 : 0) > 79) {
      file += "\\\r\n  ";
      column = 2;
    }
    file += piece;
    column += piece.size();
  }
  return file + "\r\n\r\n";
}

// Each file is in the exported form; the first key named is the one exported again. Exported in
// UTF-8 it is the same text with no byte-order mark, which imported gives back the same store.
TEST_F(OrvregRoundTripTest, ExportGivesBackTheImportedFile) {
  // The order inside each file matters as much as the content: the unnamed value comes first, the
  // others follow by name, and subkeys sort without regard to case (a, B, c), each followed by its
  // own subtree. Texts that quotes cannot hold, such as a lone surrogate or a line feed, stand as
  // hex(1), and a two-byte dword as hex(4).
  const std::vector<std::string> files = {
      kHeader +
          "[HKEY_LOCAL_MACHINE\\Software\\Types]\r\n"
          "@=\"unnamed\"\r\n"
          "\"binary\"=hex:00,01,7f,80,fe,ff\r\n"
          "\"dword\"=dword:8000002a\r\n"
          "\"expand\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\r\n"
          "\"list\"=hex(7):61,00,00,00,62,00,20,00,63,00,00,00,00,00\r\n"
          "\"lone surrogate\"=hex(1):00,d8,00,00\r\n"
          "\"none\"=hex(0):01\r\n"
          "\"qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"
          "\"short dword\"=hex(4):01,02\r\n"
          "\"text\"=\"plain\"\r\n"
          "\"two lines\"=hex(1):61,00,0a,00,62,00,00,00\r\n\r\n",
      kHeader +
          "[HKEY_CURRENT_USER\\Names \"quoted\" \xC3\xA9\\\xE5\x90\x8D\xE5\x89\x8D]\r\n"
          "\"back\\\\slash\"=\"C:\\\\Orvanta\\\\\"\r\n"
          "\"say \\\"hi\\\"\"=\"\\\"quoted\\\" text\"\r\n"
          "\"\xE2\x82\xAC uro\"=\"\xC3\xBC\xC3\xB1\xC3\xAF\xC3\xA7\xC3\xB8"
          "d\xC3\xA9 "
          "\xF0\x9F\x98\x80\"\r\n\r\n",
      kHeader +
          "[HKEY_CURRENT_USER\\Empty]\r\n"
          "@=\"\"\r\n"
          "\"binary\"=hex:\r\n"
          "\"list\"=hex(7):00,00\r\n"
          "\"no data\"=hex(1):\r\n"
          "\"text\"=\"\"\r\n\r\n"
          "[HKEY_CURRENT_USER\\Empty\\No values]\r\n\r\n",
      LongBinary(),
      kHeader +
          "[HKEY_LOCAL_MACHINE\\Tree]\r\n\"v\"=dword:00000001\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\Tree\\a]\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\Tree\\a\\deep]\r\n\"x\"=\"1\"\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\Tree\\B]\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\Tree\\c]\r\n\r\n",
  };
  for (const std::string& file : files) {
    // Takes the text between the first [ and the first ], so a key in these files must hold no ].
    // It goes into single quotes on the command line, so it must hold no single quote either;
    // double quotes, as in the second file, are fine.
    std::string key = file.substr(file.find('[') + 1, file.find(']') - file.find('[') - 1);
    ASSERT_TRUE(WriteFile(FilePath("in.reg"), Utf16File(file)));
    ToolRun import = Orvreg("import '" + FilePath("in.reg") + "'");
    ASSERT_EQ(import.exit_code, 0) << file << import.err;
    ToolRun run = Orvreg("export '" + key + "' '" + FilePath("out.reg") + "'");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(FilePath("out.reg")), Utf16File(file)) << file;
    run = Orvreg("export --encoding UTF-8 '" + key + "' '" + FilePath("utf8.reg") + "'");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(FilePath("utf8.reg")), file);

    // Without this the values of the first import would still be in the store, and anything the
    // UTF-8 import lost would go unnoticed in again.reg.
    ASSERT_EQ(Orvreg("delete '" + key + "' --recursive").exit_code, 0);
    import = Orvreg("import '" + FilePath("utf8.reg") + "'");
    ASSERT_EQ(import.exit_code, 0) << file << import.err;
    ASSERT_EQ(Orvreg("export '" + key + "' '" + FilePath("again.reg") + "'").exit_code, 0);
    EXPECT_EQ(ReadFile(FilePath("again.reg")), Utf16File(file)) << file;
    ASSERT_EQ(Orvreg("delete '" + key + "' --recursive").exit_code, 0);
  }
}

// Other spellings of the same content import to the same store: the export is the canonical form.
TEST_F(OrvregRoundTripTest, OtherFormsImportAsTheirCanonicalTwin) {
  // Values are in name order, a comes before B, and a blank line closes each key, even one with no
  // values.
  const std::string canonical = kHeader +
                                "[HKEY_CURRENT_USER\\K]\r\n"
                                "\"b\"=hex:01,02,03\r\n"
                                "\"e\"=hex(2):25,00,00,00\r\n"
                                "\"t\"=\"\xC3\xA9\"\r\n\r\n"
                                "[HKEY_CURRENT_USER\\K\\a]\r\n\r\n"
                                "[HKEY_CURRENT_USER\\K\\B]\r\n\r\n";
  // Each file reaches the same store by another route. In the REGEDIT4 one, hex(2):25,00 is an
  // 8-bit "%" with its terminator and must come out widened as 25,00,00,00; hex:01,02,03 is plain
  // binary and stays as it is.
  struct Case {
    const char* what;
    std::string file;  // as stored on disk
  } const cases[] = {
      {"UTF-8, LF, unsorted, comments and continuations",
       "Windows Registry Editor Version 5.00\n; made by hand\n[hkcu\\K\\B]\n[HKCU\\K]\n"
       "\"t\"=\"\xC3\xA9\"\n\"b\"=hex:01,\\\n    "
       "02,03\n[HKCU\\K\\a]\n[HKCU\\K]\n\"e\"=hex(2):25,00,00,00\n"},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\K\\a]\r\n"
       "[HKEY_CURRENT_USER\\K\\B]\r\n[HKEY_CURRENT_USER\\K]\r\n\"b\"=hex:1,2,3\r\n"
       "\"e\"=hex(2):25,00,00,00\r\n\"t\"=\"\xC3\xA9\"\r\n"},
      {"REGEDIT4, whose hex(2) texts are 8-bit",
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\K\\a]\n[HKEY_CURRENT_USER\\K\\B]\n[HKEY_CURRENT_USER\\K]\n"
       "\"b\"=hex:01,02,03\n\"e\"=hex(2):25,00\n\"t\"=\"\xC3\xA9\"\n"},
      {"values set, replaced and deleted on the way",
       "Windows Registry Editor Version "
       "5.00\n[HKCU\\K\\Gone\\Deep]\n\"x\"=\"1\"\n[-HKCU\\K\\Gone]\n"
       "[HKCU\\K\\a]\n[HKCU\\K\\B]\n[HKCU\\K]\n\"b\"=\"first\"\n\"b\"=hex:01,02,03\n\"gone\"=dword:"
       "1\n"
       "\"gone\"=-\n\"e\"=hex(2):25,00,00,00\n\"t\"=\"\xC3\xA9\"\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(FilePath("in.reg"), c.file));
    ToolRun import = Orvreg("import '" + FilePath("in.reg") + "'");
    ASSERT_EQ(import.exit_code, 0) << c.what << ": " << import.err;
    ASSERT_EQ(Orvreg("export 'HKCU\\K' '" + FilePath("out.reg") + "'").exit_code, 0);
    EXPECT_EQ(ReadFile(FilePath("out.reg")), Utf16File(canonical)) << c.what;
    // The next case must start without K, or what this one left could stand in for something that
    // import failed to set.
    ASSERT_EQ(Orvreg("delete 'HKCU\\K' --recursive").exit_code, 0);
  }
}

}  // namespace
}  // namespace orvanta::testing
