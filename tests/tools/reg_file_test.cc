// The .reg reader and writer in-process, without a store.
#include "tools/orvreg/reg_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/utf16.h"
#include "platform/text/utf8.h"
#include "tests/tools/orvreg_run.h"
#include "tools/orvreg/code_set.h"

namespace orvanta::testing {
namespace {

using orvanta::platform::Change;
using orvreg::CodeSet;
using orvreg::ParseRegFile;
using orvreg::RegChange;
using orvreg::RegParseError;
using orvreg::RegValue;
using orvreg::RegWriter;

const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// Bytes as the .reg syntax lists them: {0x61, 0} gives "61,00" and no data gives an empty string.
// The longest piece, a comma and two digits, just fits in pair with its terminator.
std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  char pair[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(pair, sizeof pair, i ? ",%02x" : "%02x", data[i]);
    out += pair;
  }
  return out;
}

// One line per change: "LINE ROOT KIND PATH[ NAME TYPE DATA]".
std::string Describe(const std::vector<RegChange>& changes) {
  std::string out;
  for (const RegChange& c : changes) {
    // Indexed by the numeric value of Change::Kind, so the order here must match the order of its
    // enumerators.
    static const char* const kKinds[] = {"key", "-key", "set", "-value"};
    out += std::to_string(c.line) + (c.root == HKEY_LOCAL_MACHINE ? " HKLM " : " HKCU ") +
           kKinds[static_cast<int>(c.change.kind)] + " " + text::ToUtf8(c.change.path);
    // The brackets keep the unnamed value visible: it shows as [], where a bare empty name would
    // vanish from the line.
    if (c.change.kind == Change::Kind::kSetValue || c.change.kind == Change::Kind::kDeleteValue) {
      out += " [" + text::ToUtf8(c.change.name) + "]";
    }
    if (c.change.kind == Change::Kind::kSetValue) {
      out += ' ';  // not " " + string, which g++ 12 at -O3 takes for an overlapping copy
      out += std::to_string(c.change.type) + " " + Hex(c.change.data);
    }
    out += "\n";
  }
  return out;
}

// Gives a failure as text too, so a case that unexpectedly does not parse fails its comparison
// with the line and message in view instead of an empty list.
std::string Parsed(const std::string& file) {
  std::vector<RegChange> changes;
  RegParseError error;
  if (!ParseRegFile(file, &changes, &error)) {
    return "error at line " + std::to_string(error.line) + ": " + error.message;
  }
  return Describe(changes);
}

TEST(RegFileParseTest, TurnsEachLineIntoItsChange) {
  struct Case {
    std::string file;
    std::string changes;
  } const cases[] = {
      {kHeader + "[HKEY_LOCAL_MACHINE\\A]\n\"q\\\"uote\"=\"back\\\\slash \\\"x\\\"\"\n",
       "2 HKLM key A\n3 HKLM set A [q\"uote] 1 "
       "62,00,61,00,63,00,6b,00,5c,00,73,00,6c,00,61,00,73,00,68,00,20,00,22,00,78,00,22,00,00,"
       "00\n"},
      {kHeader + "[HKCU\\A]\n@=\"\"\n\"\"=\"x\"\n",
       "2 HKCU key A\n3 HKCU set A [] 1 00,00\n4 HKCU set A [] 1 78,00,00,00\n"},
      {kHeader + "[HKCU\\A]\n\"d\"=dword:0000002A\n\"e\"=DWORD:ffffffff\n\"f\"=dword:7\n",
       "2 HKCU key A\n3 HKCU set A [d] 4 2a,00,00,00\n4 HKCU set A [e] 4 ff,ff,ff,ff\n"
       "5 HKCU set A [f] 4 07,00,00,00\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex:00,FF\n\"e\"=hex:\n\"x\"=hex(2):25,00,00,00\n"
                 "\"m\"=hex(7):61,00,00,00,00,00\n\"q\"=hex(b):01,00,00,00,00,00,00,00\n"
                 "\"n\"=hex(0):\n\"big\"=hex(12345678):0a\n",
       "2 HKCU key A\n3 HKCU set A [b] 3 00,ff\n4 HKCU set A [e] 3 \n5 HKCU set A [x] 2 "
       "25,00,00,00\n"
       "6 HKCU set A [m] 7 61,00,00,00,00,00\n7 HKCU set A [q] 11 01,00,00,00,00,00,00,00\n"
       "8 HKCU set A [n] 0 \n9 HKCU set A [big] 305419896 0a\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex:01,02,\\\n  03,04,\\\n\t05\n\"after\"=\"\"\n",
       "2 HKCU key A\n3 HKCU set A [b] 3 01,02,03,04,05\n6 HKCU set A [after] 1 00,00\n"},
      {kHeader + "[-HKEY_CURRENT_USER\\A\\B]\n[HKLM\\C]\n\"x\"=-\n@=-\n",
       "2 HKCU -key A\\B\n3 HKLM key C\n4 HKLM -value C [x]\n5 HKLM -value C []\n"},
      {kHeader + "\n; a comment\n  ;another\r\n[hkcu\\A\\]\r\n  \"a\" = \"b\" ; the value\r\n"
                 "\"d\"=dword:1 ;one\n\n",
       "5 HKCU key A\n6 HKCU set A [a] 1 62,00,00,00\n7 HKCU set A [d] 4 01,00,00,00\n"},
      {"REGEDIT4\n[HKCU\\A]\n\"p\"=hex(2):25,50,25,00\n\"t\"=\"\xC3\xA9\"\n\"b\"=hex:25\n",
       "2 HKCU key A\n3 HKCU set A [p] 2 25,00,50,00,25,00,00,00\n4 HKCU set A [t] 1 e9,00,00,00\n"
       "5 HKCU set A [b] 3 25\n"},
      {kHeader + "[HKLM\\\xC3\x9C"
                 "ber \xE5\x90\x8D]\n\"\xE6\x97\xA5\"=\"\xE2\x82\xAC\xF0\x9F\x98\x80\"\n",
       "2 HKLM key \xC3\x9C"
       "ber \xE5\x90\x8D\n3 HKLM set \xC3\x9C"
       "ber \xE5\x90\x8D [\xE6\x97\xA5] 1 "
       "ac,20,3d,d8,00,de,00,00\n"},
      {"\xEF\xBB\xBF" + kHeader + "[HKCU\\A]\n", "2 HKCU key A\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parsed(c.file), c.changes) << c.file;
  }
}

TEST(RegFileParseTest, ReadsUtf16FilesAsTheirUtf8Twins) {
  std::string text =
      kHeader + "[HKCU\\A]\r\n\"\xE2\x82\xAC\"=\"\xF0\x9F\x98\x80\"\r\n\"b\"=hex:01,\\\r\n  02\r\n";
  std::string twin = Parsed(text);
  // Two files refused with the same error would also compare equal, so the UTF-8 text must first
  // be shown to parse.
  EXPECT_EQ(twin.find("error"), std::string::npos) << twin;
  EXPECT_EQ(Parsed(Utf16File(text)), twin);
  EXPECT_EQ(Parsed(Utf16File(text) + std::string(4, '\0')), twin);  // zero padding at the end
}

TEST(RegFileParseTest, RefusesBadInputNamingItsLine) {
  // One character more than the longest key name that is accepted, 255.
  std::string long_name(256, 'k');
  std::string nine_hundred = kHeader + "[HKCU\\A]\n";
  for (int line = 3; line < 900; ++line)
    nine_hundred += "\"v" + std::to_string(line) + "\"=dword:1\n";
  nine_hundred += "\"late\"=dword:123456789\n";
  // The line is where the fault itself stands, not where its value began: the bad byte "zz" on a
  // continuation is reported at 4 though the value starts at 3. For says, a telling part of the
  // message is enough.
  struct Case {
    std::string file;
    std::size_t line;
    const char* says;
  } const cases[] = {
      {"", 1, "must begin with"},
      {"Windows Registry Editor Version 4.00\n[HKCU\\A]\n", 1, "must begin with"},
      {"[HKCU\\A]\n", 1, "must begin with"},
      {kHeader + "[HKLM\\A]\n\"b\"=hex:00,0g\n", 3, "bad hex byte \"0g\""},
      {kHeader + "[HKLM\\A]\n\"b\"=hex:001\n", 3, "one or two hex digits"},
      {kHeader + "[HKLM\\A]\n\"b\"=hex:00 01\n", 3, "expected a comma"},
      {kHeader + "[HKLM\\A]\n\"b\"=hex:00,\\\n  01,zz\n", 4, "bad hex byte \"zz\""},
      {kHeader + "[HKLM\\A]\n\"b\"=hex:00,\\", 3, "ends inside hex data"},
      {kHeader + "[HKLM\\A]\n\"b\"=hex:00,\\ 01\n", 3, "must end its line"},
      {kHeader + "[HKLM\\A]\n\"b\"=hex(zz):00\n", 3, "type"},
      {kHeader + "[HKLM\\A]\n\"b\"=hex(123456789):00\n", 3, "type"},
      {kHeader + "[HKLM\\A]\n\"d\"=dword:123456789\n", 3, "at most 8 hex digits"},
      {kHeader + "[HKLM\\A]\n\"d\"=dword:\n", 3, "1 to 8 hex digits"},
      {kHeader + "[HKLM\\A]\n\"d\"=dword:12 x\n", 3, "unexpected \"x\""},
      {nine_hundred, 900, "at most 8 hex digits"},
      {kHeader + "[HKLM\\A]\n\"s\"=\"open\n", 3, "unterminated string"},
      {kHeader + "[HKLM\\A]\n\"s=\"x\"\n", 3, "expected ="},
      {kHeader + "[HKLM\\A]\n\"s\"=\"ends in \\\n", 3, "unterminated string"},
      {kHeader + "[HKLM\\A]\n\"open=1\n", 3, "unterminated string"},
      {kHeader + "[HKLM\\A]\n\"s\"=\"a\\n\"\n", 3, "unknown escape \\n"},
      {kHeader + "[HKLM\\A]\n\"s\"=word:1\n", 3, "unknown value data"},
      {kHeader + "[HKLM\\A]\n\"s\"\n", 3, "expected ="},
      {kHeader + "\"a\"=\"b\"\n", 2, "must follow a [key]"},
      {kHeader + "[-HKLM\\A]\n\"a\"=\"b\"\n", 3, "must follow a [key]"},
      {kHeader + "[-HKEY_CURRENT_USER]\n", 2, "whole root"},
      {kHeader + "[-HKLM\\]\n", 2, "whole root"},
      {kHeader + "[HKEY_CLASSES_ROOT\\x]\n", 2, "must begin with HKEY_LOCAL_MACHINE"},
      {kHeader + "[HKLM\\A\n", 2, "end with ]"},
      {kHeader + "[HKLM\\A\\\\B]\n", 2, "empty"},
      {kHeader + "[HKLM\\" + long_name + "]\n", 2, "longer than 255"},
      {kHeader + "hello\n", 2, "expected [key]"},
      {kHeader + "[HKLM\\A]\n\"a\"=\"\xFF\"\n", 3, "not valid UTF-8"},
      {kHeader + "[HKLM\\A]\n\"a\"=\"x" + std::string(1, '\0') + "\"\n", 3, "zero character"},
      {"\xFE\xFF", 1, "big-endian"},
      {Utf16File(kHeader) + "x", 1, "half a character"},
  };
  for (const Case& c : cases) {
    std::vector<RegChange> changes;
    RegParseError error;
    EXPECT_FALSE(ParseRegFile(c.file, &changes, &error)) << c.file;
    EXPECT_TRUE(changes.empty()) << c.file;
    EXPECT_EQ(error.line, c.line) << c.file << ": " << error.message;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.file << ": " << error.message;
  }
}

// Skips the two bytes of the byte-order mark. The input must hold at least those two, since a
// shorter one would make the size wrap around to a huge number.
std::string Utf8Of(const std::string& utf16_file) {
  return text::ToUtf8(text::WideFromUtf16LeBytes(utf16_file.data() + 2, utf16_file.size() - 2));
}

TEST(RegFileWriteTest, WritesEachTypeInItsForm) {
  RegWriter writer;
  std::string why;
  // The data decides the form as much as the type does. The dword bytes 2a,00,00,80 are read low
  // byte first as 8000002a, but two bytes are no dword and fall back to hex(4). A REG_SZ is quoted
  // when it ends in its zero character; "odd" has none and is written as hex(1):78,00, because
  // quoting it would add a terminator on the way back.
  ASSERT_TRUE(writer.AddKey(L"HKEY_CURRENT_USER\\A",
                            {{L"", REG_SZ, {'x', 0, 0, 0}},
                             {L"q\"\\", REG_SZ, {'"', 0, '\\', 0, 0, 0}},
                             {L"d", REG_DWORD, {0x2a, 0, 0, 0x80}},
                             {L"b", REG_BINARY, {0, 0xff}},
                             {L"e", REG_EXPAND_SZ, {'%', 0, 0, 0}},
                             {L"odd", REG_SZ, {'x', 0}},
                             {L"short", REG_DWORD, {1, 2}},
                             {L"none", REG_NONE, {}}},
                            &why));
  ASSERT_TRUE(writer.AddKey(L"HKEY_CURRENT_USER\\A\\B", {}, &why));
  std::string file = writer.Finish();
  EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Utf8Of(file),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\A]\r\n"
            "@=\"x\"\r\n"
            "\"q\\\"\\\\\"=\"\\\"\\\\\"\r\n"
            "\"d\"=dword:8000002a\r\n"
            "\"b\"=hex:00,ff\r\n"
            "\"e\"=hex(2):25,00,00,00\r\n"
            "\"odd\"=hex(1):78,00\r\n"
            "\"short\"=hex(4):01,02\r\n"
            "\"none\"=hex(0):\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\A\\B]\r\n\r\n");
}

TEST(RegFileWriteTest, WrapsHexLinesBeforeColumn80) {
  // The second name alone is wider than a line: with its quotes, the equals sign and hex: it takes
  // 97 columns, which no wrapping can shorten.
  for (const std::wstring& name : {std::wstring(L"blob"), std::wstring(90, L'n')}) {
    RegValue value{name, REG_BINARY, std::vector<BYTE>(300)};
    // The cast wraps after 255, so the 300 bytes cover each byte value at least once and then
    // start again from 00.
    for (std::size_t i = 0; i < value.data.size(); ++i) value.data[i] = static_cast<BYTE>(i);
    RegWriter writer;
    std::string why;
    ASSERT_TRUE(writer.AddKey(L"HKEY_LOCAL_MACHINE\\A", {value}, &why));
    std::string text = Utf8Of(writer.Finish());
    std::size_t lines = 0;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2, ++lines) {
      std::string line = text.substr(start, end - start);
      // Only the first line of the long name may be this wide. It must break straight after hex:,
      // which shows as a closing backslash and no comma, meaning that no byte was put on it.
      if (line.find("hex:") != std::string::npos && line.size() > 80) {
        EXPECT_EQ(line.back(), '\\') << "a long name is followed by the bytes at once";
        EXPECT_EQ(line.find(","), std::string::npos) << line;
      } else {
        EXPECT_LT(line.size(), 80u) << line;
      }
    }
    // At three columns a byte the data needs about 900 columns, which is 12 lines or more when
    // each stays below 80.
    EXPECT_GT(lines, 10u) << "300 bytes need several lines";
    std::vector<RegChange> changes;
    RegParseError error;
    ASSERT_TRUE(ParseRegFile(writer.Finish(), &changes, &error)) << error.message;
    // The key line makes a change of its own, so the value is the second one.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].change.name, name);
    EXPECT_EQ(changes[1].change.data, value.data);
  }
}

// The format is read line by line, and names, unlike data, have no hex form to fall back on, so a
// line feed or carriage return in a name leaves the writer nothing to write.
TEST(RegFileWriteTest, RefusesNamesWithLineBreaks) {
  struct Case {
    std::wstring key;
    std::wstring value;
  } const cases[] = {{L"HKEY_CURRENT_USER\\a\nb", L"v"}, {L"HKEY_CURRENT_USER\\a", L"v\rw"}};
  for (const Case& c : cases) {
    RegWriter writer;
    std::string before = writer.Finish(), why;
    EXPECT_FALSE(writer.AddKey(c.key, {{c.value, REG_SZ, {0, 0}}}, &why));
    EXPECT_NE(why.find("line break"), std::string::npos);
    // A refusal must leave no trace. In the second case the key name is good and only the value's
    // name is bad, so a section already begun for the key would show here.
    EXPECT_EQ(writer.Finish(), before);
  }
}

// What the writer writes, the reader takes back unchanged, whatever the data holds.
TEST(RegFileWriteTest, ReaderTakesBackWhatTheWriterWrote) {
  // Many of these do not survive as quoted text: a missing terminator, a zero in the middle, an
  // odd number of bytes, half a surrogate pair. They pass only if the writer notices and uses hex
  // for them, because the data is compared byte for byte and not as text.
  const RegValue cases[] = {
      {L"text", REG_SZ, {'a', 0, 0, 0}},
      {L"", REG_SZ, {0, 0}},
      {L"no terminator", REG_SZ, {'a', 0}},
      {L"no data", REG_SZ, {}},
      {L"inner zero", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0}},
      {L"line break", REG_SZ, {'a', 0, '\n', 0, 0, 0}},
      {L"odd size", REG_SZ, {'a', 0, 0}},
      {L"lone surrogate", REG_SZ, {0x00, 0xd8, 0, 0}},
      {L"tab \t and \u00e9 \U0001F600", REG_SZ, {'\t', 0, 0xe9, 0, 0x3d, 0xd8, 0x00, 0xde, 0, 0}},
      {L"q\"uote\\", REG_SZ, {'"', 0, '\\', 0, '\\', 0, 0, 0}},
      {L"expand", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}},
      {L"list", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {L"empty list", REG_MULTI_SZ, {0, 0}},
      {L"dword", REG_DWORD, {1, 2, 3, 4}},
      {L"short dword", REG_DWORD, {1, 2, 3}},
      {L"binary", REG_BINARY, {0, 1, 0xfe, 0xff}},
      {L"empty binary", REG_BINARY, {}},
      {L"none", REG_NONE, {1}},
      {L"odd type", 0xfffffffe, {9}},
  };
  // UTF-16LE, and UTF-8, which carries every character as well.
  for (const char* encoding : {static_cast<const char*>(nullptr), "UTF-8"}) {
    CodeSet code_set;
    std::string why;
    ASSERT_TRUE(encoding == nullptr || code_set.Open(encoding, &why)) << why;
    // A null code set stands for the default UTF-16LE. Writer and reader must be given the same
    // one, since 8-bit output carries no mark that tells its encoding.
    CodeSet* used = encoding == nullptr ? nullptr : &code_set;
    for (const RegValue& value : cases) {
      // A new writer for each value keeps the file to one key and one value, which the count of
      // two changes relies on.
      RegWriter writer(used);
      ASSERT_TRUE(writer.AddKey(L"HKEY_CURRENT_USER\\K \u00fc", {value}, &why));
      std::vector<RegChange> changes;
      RegParseError error;
      ASSERT_TRUE(ParseRegFile(writer.Finish(), &changes, &error, {.code_set = used}))
          << text::ToUtf8(value.name) << ": line " << error.line << ": " << error.message;
      ASSERT_EQ(changes.size(), 2u);
      // The path comes back without its root, which the reader reports separately.
      EXPECT_EQ(changes[1].change.path, L"K \u00fc");
      EXPECT_EQ(changes[1].change.name, value.name);
      EXPECT_EQ(changes[1].change.type, value.type) << text::ToUtf8(value.name);
      EXPECT_EQ(changes[1].change.data, value.data) << text::ToUtf8(value.name);
    }
  }
}

// In an 8-bit code set the lines are those of the UTF-16LE file, with no byte-order mark. A text
// that the code set cannot carry exactly (no bytes for a character, or bytes that read back as
// another) is written as hex(1): and read back unchanged; a name that it cannot carry is refused.
TEST(RegFileWriteTest, WritesWhatTheCodeSetLacksAsHexAndRefusesNamesWithIt) {
  // What comes before the value in each accepted case, since all of those use the key K.
  const std::string kSection =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";
  // In the hex fallback the bytes are UTF-16LE whatever the code set is: U+03A9 gives a9,03, and
  // U+1F600 gives its surrogate pair 3d,d8,00,de, each followed by the terminator 00,00. Only
  // quoted text and names are in the encoding of the file.
  struct Case {
    const char* encoding;
    std::wstring key;
    std::wstring name;
    std::wstring text;
    const char* line;  // the value's line as written, or null when the key is refused
    const char* why;   // then why, in UTF-8
  } const cases[] = {
      {"UTF-8", L"K", L"\u00e9", L"\U0001F600 \"q\" \\",
       "\"\xC3\xA9\"=\"\xF0\x9F\x98\x80 \\\"q\\\" \\\\\"", nullptr},
      {"CP1252", L"K", L"caf\u00e9", L"\u20ac 1", "\"caf\xE9\"=\"\x80 1\"", nullptr},
      {"CP1252", L"K", L"v", L"\u03a9", "\"v\"=hex(1):a9,03,00,00", nullptr},
      {"CP1252", L"K", L"v", L"\U0001F600", "\"v\"=hex(1):3d,d8,00,de,00,00", nullptr},
      // A trail byte of 0x5C is no backslash: lines are parsed once decoded.
      {"CP932", L"K", L"\u8868", L"\u8868\\", "\"\x95\x5C\"=\"\x95\x5C\\\\\"", nullptr},
      // The yen sign's bytes read back as a backslash, the wave dash's as a full-width tilde.
      {"CP932", L"K", L"v", L"\u00a5", "\"v\"=hex(1):a5,00,00,00", nullptr},
      {"CP932", L"K", L"v", L"\u301c", "\"v\"=hex(1):1c,30,00,00", nullptr},
      {"CP1252", L"K", L"\u0100", L"x", nullptr,
       "the name of the value \"\xC4\x80\" holds a character that CP1252 cannot carry"},
      {"CP932", L"K", L"\u00a5", L"x", nullptr,
       "the name of the value \"\xC2\xA5\" holds a character that CP932 cannot carry"},
      {"CP1252", L"\u03a9", L"v", L"x", nullptr,
       "the key name holds a character that CP1252 cannot carry"},
  };
  for (const Case& c : cases) {
    CodeSet code_set;
    std::string why;
    ASSERT_TRUE(code_set.Open(c.encoding, &why)) << why;
    RegWriter writer(&code_set);
    // The file with no key added, kept to show that a refused key or value name adds nothing to
    // it.
    const std::string empty = writer.Finish();
    std::string bytes;
    // The terminator is added by hand because it is part of the stored data; without it the writer
    // would use hex for each text and the quoted lines expected above would not appear. ToUtf16
    // comes first so that a character beyond the Basic Multilingual Plane becomes two units even
    // where wchar_t is wider.
    text::AppendUtf16LeBytes(text::ToUtf16(c.text + L'\0'), bytes);
    const std::vector<BYTE> data(bytes.begin(), bytes.end());
    RegValue value{c.name, REG_SZ, data};
    bool added = writer.AddKey(L"HKEY_CURRENT_USER\\" + c.key, {value}, &why);
    if (c.line == nullptr) {
      EXPECT_FALSE(added) << c.why;
      EXPECT_EQ(why, c.why);
      EXPECT_EQ(writer.Finish(), empty) << c.why;
      continue;
    }
    ASSERT_TRUE(added) << c.line << ": " << why;
    // Compared as raw bytes in the code set, so a stray byte-order mark or a character replaced by
    // a similar one fails here.
    EXPECT_EQ(writer.Finish(), kSection + c.line + "\r\n\r\n");
    std::vector<RegChange> changes;
    RegParseError error;
    ASSERT_TRUE(ParseRegFile(writer.Finish(), &changes, &error, {.code_set = &code_set}))
        << c.line << ": line " << error.line << ": " << error.message;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].change.name, c.name) << c.line;
    // A text written as hex(1) must still come back as REG_SZ, not as binary.
    EXPECT_EQ(changes[1].change.type, static_cast<DWORD>(REG_SZ)) << c.line;
    EXPECT_EQ(changes[1].change.data, data) << c.line;
  }
}

}  // namespace
}  // namespace orvanta::testing
