// Reading .reg files as the Windows tools write and read them: the constructs both modes read
// alike, the lines that the lenient mode skips and the strict one refuses, the text that neither
// reads because it would have to replace bytes, and the tool's --lenient and --encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/utf8.h"
#include "tests/tools/orvreg_run.h"
#include "tools/orvreg/code_set.h"
#include "tools/orvreg/reg_file.h"

namespace orvanta::testing {
namespace {

using orvanta::platform::Change;
using orvreg::CodeSet;
using orvreg::RegChange;
using orvreg::RegParseError;
using orvreg::RegReadOptions;
using orvreg::RegWarning;

const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// "LINE ROOT\path" for a key, "LINE -ROOT\path" for a deleted one, "LINE ROOT\path [name] TYPE
// bytes" for a value set, "LINE ROOT\path [name] -" for one deleted; one line each.
std::string Describe(const std::vector<RegChange>& changes) {
  std::string out;
  for (const RegChange& c : changes) {
    out += std::to_string(c.line);
    out += c.change.kind == Change::Kind::kDeleteTree ? " -" : " ";
    // Only two roots are told apart here: whatever is not HKEY_LOCAL_MACHINE prints as HKCU.
    out += c.root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\";
    out += text::ToUtf8(c.change.path);
    // Key changes carry no name to print. The default value, written @ in a file, has an empty
    // name and shows as [].
    if (c.change.kind == Change::Kind::kSetValue || c.change.kind == Change::Kind::kDeleteValue) {
      out += " [";
      out += text::ToUtf8(c.change.name);
      out += "]";
    }
    if (c.change.kind == Change::Kind::kDeleteValue) out += " -";
    if (c.change.kind == Change::Kind::kSetValue) {
      out += ' ';
      // The type prints as its decimal number, so a string is 1, hex: data is 3, a dword is 4 and
      // hex(7) is 7. A value with no data ends right after it, as in "6 HKCU\A [k] 0".
      out += std::to_string(c.change.type);
      for (std::size_t i = 0; i < c.change.data.size(); ++i) {
        // Four chars hold a separator, two hex digits and the terminating zero. A data element is
        // a byte, so %02x never needs a third digit.
        char pair[4];
        std::snprintf(pair, sizeof pair, i == 0 ? " %02x" : ",%02x", c.change.data[i]);
        out += pair;
      }
    }
    out += '\n';
  }
  return out;
}

// What one parse gave, held as plain copies so that it outlives the code set and options local to
// Parse().
struct Read {
  bool ok;
  std::string changes;  // Describe(), when ok
  RegParseError error;
  std::vector<RegWarning> warnings;
};

// Runs one parse of a file held in memory. A null encoding leaves options.code_set as
// RegReadOptions sets it, which is the case of a tool run without --encoding.
Read Parse(const std::string& file, bool lenient, const char* encoding = nullptr) {
  CodeSet code_set;
  RegReadOptions options;
  options.lenient = lenient;
  std::string why;
  if (encoding != nullptr) {
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns Read.
    EXPECT_TRUE(code_set.Open(encoding, &why)) << why;
    // options only points at code_set, so code_set must live until ParseRegFile returns. That is
    // why it is declared at the top of the function and not inside this block.
    options.code_set = &code_set;
  }
  std::vector<RegChange> changes;
  Read read;
  read.ok = orvreg::ParseRegFile(file, &changes, &read.error, options, &read.warnings);
  // Runs after a failed parse too. The tests of refused files rely on that: they expect an empty
  // string, so a parser that failed but left some changes behind would be caught.
  read.changes = Describe(changes);
  return read;
}

// Rewrites each \n as line_end and copies every other character, a \r included. The text passed in
// should therefore use bare \n: one that already had \r\n would come out with \r\r\n.
std::string WithLineEnds(std::string text, const std::string& line_end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += line_end;
    } else {
      out += c;
    }
  }
  return out;
}

// Each construct gives the same keys and values in both modes, with no warning.
TEST(RegReadTest, ReadsEachConstructAlikeInBothModes) {
  const std::string continued = "[HKCU\\A]\n\"b\"=hex:01,02,\\\n  03\n\"after\"=dword:1\n";
  const std::string continued_read =
      "2 HKCU\\A\n3 HKCU\\A [b] 3 01,02,03\n5 HKCU\\A [after] 4 01,00,00,00\n";
  // The 8-bit rows show which bytes get converted. In the REGEDIT4 file read as CP1252, byte 80 is
  // the euro sign U+20AC and is stored as ac,20, and hex(2):25,e9,25,00 widens to
  // 25,00,e9,00,25,00,00,00, while plain hex:e9 stays the single byte e9. In the 5.00 file the
  // quoted text is converted in the same way, but hex(2) data is taken as UTF-16 already and kept
  // byte for byte.
  struct Case {
    const char* construct;
    std::string file;
    // The code set passed to Parse(), or null for none. A byte-order mark in the file wins over
    // it, so the UTF-8 and UTF-16 rows that name CP1252 must still read correctly.
    const char* encoding;
    std::string changes;
  } const cases[] = {
      {"a comment after the backslash of continued data",
       kHeader + "[HKCU\\A]\n\"b\"=hex:01,\\ ; note\n  02,\\;note\n  03\n\"c\"=\"\"\n", nullptr,
       "2 HKCU\\A\n3 HKCU\\A [b] 3 01,02,03\n6 HKCU\\A [c] 1 00,00\n"},
      {"empty and ; comment lines between continuation lines",
       kHeader + "[HKCU\\A]\n\"m\"=hex(7):61,00,00,00,\\\n\n; a\n  ;# b\n \t\n  62,00,00,00,\\\n"
                 "\n  00,00\n\"c\"=\"\"\n",
       nullptr,
       "2 HKCU\\A\n3 HKCU\\A [m] 7 61,00,00,00,62,00,00,00,00,00\n11 HKCU\\A [c] 1 00,00\n"},
      {"CR LF line ends", WithLineEnds(kHeader + continued, "\r\n"), nullptr, continued_read},
      {"LF line ends", kHeader + continued, nullptr, continued_read},
      {"CR line ends", WithLineEnds(kHeader + continued, "\r"), nullptr, continued_read},
      {"mixed line ends",
       "Windows Registry Editor Version 5.00\r[HKCU\\A]\r\n\"b\"=hex:01,02,\\\n  03\r"
       "\"after\"=dword:1\n",
       nullptr, continued_read},
      {"a lone CR inside a line ends it", kHeader + "[HKCU\\A]\n\"s\"=\"x\"\r\"t\"=\"y\"\n",
       nullptr, "2 HKCU\\A\n3 HKCU\\A [s] 1 78,00,00,00\n4 HKCU\\A [t] 1 79,00,00,00\n"},
      {"blanks before the header, before [, around = and after dword:",
       " \tWindows Registry Editor Version 5.00 \n  [HKCU\\A]\n\t\"v\" \t= \t\"x\"\n"
       "\"d\"=dword:  00000008\n@ = dword:\t9\n",
       nullptr,
       "2 HKCU\\A\n3 HKCU\\A [v] 1 78,00,00,00\n4 HKCU\\A [d] 4 08,00,00,00\n"
       "5 HKCU\\A [] 4 09,00,00,00\n"},
      {"key names ending in backslashes",
       kHeader + "[HKEY_CURRENT_USER\\Software\\A\\\\]\n[HKLM\\B\\\\\\]\n[-HKCU\\C\\\\]\n", nullptr,
       "2 HKCU\\Software\\A\n3 HKLM\\B\n4 -HKCU\\C\n"},
      {"# comment lines", kHeader + "# first\n[HKCU\\A]\n  #\"v\"=\"x\"\n\"w\"=\"y\"\n#", nullptr,
       "3 HKCU\\A\n5 HKCU\\A [w] 1 79,00,00,00\n"},
      {"REGEDIT4 8-bit text in CP1252",
       "REGEDIT4\n[HKCU\\Caf\xE9]\n\"\xE9t\xE9\"=\"\x80 \xE0\"\n\"p\"=hex(2):25,e9,25,00\n"
       "\"m\"=hex(7):61,00,80,00,00\n\"t\"=hex(1):e0,00\n\"b\"=hex:e9\n",
       "CP1252",
       "2 HKCU\\Caf\xC3\xA9\n3 HKCU\\Caf\xC3\xA9 [\xC3\xA9t\xC3\xA9] 1 ac,20,20,00,e0,00,00,00\n"
       "4 HKCU\\Caf\xC3\xA9 [p] 2 25,00,e9,00,25,00,00,00\n"
       "5 HKCU\\Caf\xC3\xA9 [m] 7 61,00,00,00,ac,20,00,00,00,00\n"
       "6 HKCU\\Caf\xC3\xA9 [t] 1 e0,00,00,00\n7 HKCU\\Caf\xC3\xA9 [b] 3 e9\n"},
      {"REGEDIT4 text in UTF-8 without --encoding",
       "REGEDIT4\n[HKCU\\A]\n\"t\"=\"\xC3\xA9\"\n\"p\"=hex(2):c3,a9,00\n", nullptr,
       "2 HKCU\\A\n3 HKCU\\A [t] 1 e9,00,00,00\n4 HKCU\\A [p] 2 e9,00,00,00\n"},
      {"REGEDIT4 comments in another code set, read without --encoding",
       "REGEDIT4\n; caf\xE9\n[HKCU\\A]\n\"b\"=hex:01,\\\n; \xFF\n  02\n", nullptr,
       "3 HKCU\\A\n4 HKCU\\A [b] 3 01,02\n"},
      {"a 5.00 file in CP1252, its hex(2) data already UTF-16",
       kHeader + "[HKCU\\A]\n\"\xE9\"=\"\xE9\"\n\"p\"=hex(2):e9,00,00,00\n", "CP1252",
       "2 HKCU\\A\n3 HKCU\\A [\xC3\xA9] 1 e9,00,00,00\n4 HKCU\\A [p] 2 e9,00,00,00\n"},
      {"a UTF-8 byte-order mark outweighs --encoding",
       "\xEF\xBB\xBF" + kHeader + "[HKCU\\A]\n\"t\"=\"\xC3\xA9\"\n", "CP1252",
       "2 HKCU\\A\n3 HKCU\\A [t] 1 e9,00,00,00\n"},
      {"a UTF-16 file with every construct",
       Utf16File(" Windows Registry Editor Version 5.00\r\n# c\r[HKCU\\A\\\\]\r\n"
                 "\"b\"=hex:01,\\ ; n\r\n\r\n  02\n\"d\"=dword: 3\r\n"),
       "CP1252", "3 HKCU\\A\n4 HKCU\\A [b] 3 01,02\n7 HKCU\\A [d] 4 03,00,00,00\n"},
  };
  for (const Case& c : cases) {
    for (bool lenient : {false, true}) {
      Read read = Parse(c.file, lenient, c.encoding);
      // The mode goes into each message because a row runs twice and the two runs are otherwise
      // alike in the output.
      EXPECT_TRUE(read.ok) << c.construct << (lenient ? " (lenient)" : " (strict)") << ": line "
                           << read.error.line << ": " << read.error.message;
      EXPECT_EQ(read.changes, c.changes) << c.construct << (lenient ? " (lenient)" : " (strict)");
      // gtest evaluates the streamed text only when the expectation fails, which here means that
      // warnings has an entry, so indexing [0] does not read past an empty vector.
      EXPECT_TRUE(read.warnings.empty()) << c.construct << ": " << read.warnings[0].message;
    }
  }
}

// Each line that the Windows tools skip: the strict mode refuses the file at it, naming it; the
// lenient mode skips it with that warning, and keeps the rest.
TEST(RegReadTest, LenientSkipsWithAWarningWhatStrictRefuses) {
  // One expected warning. says is a fragment to be found within the message, not the whole
  // message, while line must match exactly.
  struct Warned {
    std::size_t line;
    const char* says;
  };
  struct Case {
    std::string file;
    // At least one entry is needed, as the loop below reads warnings[0] without checking. The
    // order is that of the lines in the file.
    std::vector<Warned> warnings;  // the first is the strict mode's error
    std::string kept;              // what the lenient mode reads
  } const cases[] = {
      {kHeader + "[HKCU\\A]\n\"d\"=dword:123456789\n\"e\"=dword:\n\"f\"=dword:1g\n\"k\"=\"\"\n",
       {{3, "at most 8 hex digits, not 9; the value is skipped"},
        {4, "1 to 8 hex digits"},
        {5, "unexpected \"g\" after the value's data"}},
       "2 HKCU\\A\n6 HKCU\\A [k] 1 00,00\n"},
      {kHeader + "[HKCU\\A]\n\"s\"=\"x\" y\n\"k\"=-\n",
       {{3, "unexpected \"y\" after the value's data"}},
       "2 HKCU\\A\n4 HKCU\\A [k] -\n"},
      {kHeader + "[HKCU\\A]\n\"s\"=\"x\n\"t=\"y\"\n\"k\"=\"\"\n",
       {{3, "no closing quote"}, {4, "expected = after the value's name"}},
       "2 HKCU\\A\n5 HKCU\\A [k] 1 00,00\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex:100\n\"c\"=hex:01 02\n\"k\"=hex:ff\n",
       {{3, "bad hex byte \"100\""}, {4, "expected a comma"}},
       "2 HKCU\\A\n5 HKCU\\A [k] 3 ff\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex(zz):00\n\"s\"=\"\\n\"\n\"w\"=word:1\n\"k\"=hex(0):\n",
       {{3, "hex(N): needs a type"}, {4, "unknown escape \\n"}, {5, "unknown value data"}},
       "2 HKCU\\A\n6 HKCU\\A [k] 0\n"},
      {kHeader + "[HKEY_CLASSES_ROOT\\x]\n\"v\"=\"1\"\n[HKCU\\A]\n\"w\"=\"2\"\n",
       {{2,
         "must begin with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER; the key is skipped, and "
         "the values after it"},
        {3, "must follow a [key] line (the one at line 2 was skipped)"}},
       "4 HKCU\\A\n5 HKCU\\A [w] 1 32,00,00,00\n"},
      {kHeader + "[HKCU\\A\n\"v\"=\"1\"\n[HKCU\\B\\\\C]\n[-HKCU]\n[HKCU\\D]\n",
       {{2, "a key line must end with ]"},
        {3, "(the one at line 2 was skipped)"},
        {4, "a key name in the path is empty"},
        {5, "whole root"}},
       "6 HKCU\\D\n"},
      {kHeader + "[HKCU\\A]\n[-HKCU\\B]\n\"v\"=\"1\"\n",
       {{4, "a value must follow a [key] line, not the [-key] line 3; the line is skipped"}},
       "2 HKCU\\A\n3 -HKCU\\B\n"},
      {kHeader + "\"v\"=\"1\"\nhello\n[HKCU\\A]\n",
       {{2, "a value must follow a [key] line; the line is skipped"}, {3, "expected [key]"}},
       "4 HKCU\\A\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex:01,\\\n  02,\\\n",
       {{4, "the file ends inside hex data; the value keeps the bytes read so far"}},
       "2 HKCU\\A\n3 HKCU\\A [b] 3 01,02\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex:01,\\\n\n; only comments follow\n",
       {{5, "the file ends inside hex data"}},
       "2 HKCU\\A\n3 HKCU\\A [b] 3 01\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex:01,\\\n  \\\n\"c\"=\"\"\n",
       {{4, "a line of only a backslash inside hex data; the value is dropped"}},
       "2 HKCU\\A\n5 HKCU\\A [c] 1 00,00\n"},
      {kHeader + "[HKCU\\A]\n\"b\"=hex:01,\\ 02\n\"c\"=\"\"\n",
       {{3, "a backslash in hex data must end its line"}},
       "2 HKCU\\A\n4 HKCU\\A [c] 1 00,00\n"},
      // A # line is no comment inside continued data: it ends the value, which is dropped, and
      // the lines after it are entries again.
      {kHeader + "[HKCU\\A]\n\"x\"=hex:01,\\\n#c\n  02\n\"k\"=\"\"\n",
       {{4,
         "a # line ends the hex data continued from line 3 (# begins no comment there); the value "
         "is dropped"},
        {5, "expected [key], \"name\"=data, @=data or a comment, not \"02\"; the line is skipped"}},
       "2 HKCU\\A\n6 HKCU\\A [k] 1 00,00\n"},
      {kHeader + "[HKCU\\A]\n\"x\"=hex:01,\\\n; passed over\n  02,\\\n  # c\n[HKCU\\B]\n",
       {{6,
         "a # line ends the hex data continued from line 3 (# begins no comment there); the value "
         "is dropped"}},
       "2 HKCU\\A\n7 HKCU\\B\n"},
      // A backslash continues the data only after a comma; without one the value is dropped at
      // its line and the next line is read afresh, whatever it is.
      {kHeader + "[HKCU\\T]\n\"x\"=hex:01,02\\\n[HKCU\\T\\Sub]\n\"y\"=\"keep\"\n",
       {{3, "a backslash in hex data must follow a comma; the value is dropped"}},
       "2 HKCU\\T\n4 HKCU\\T\\Sub\n5 HKCU\\T\\Sub [y] 1 6b,00,65,00,65,00,70,00,00,00\n"},
      {kHeader + "[HKCU\\A]\n\"x\"=hex:01,02\\\n\"y\"=dword:2\n@=hex:01,\\\n  02 \\\n@=\"z\"\n",
       {{3, "a backslash in hex data must follow a comma"}, {6, "must follow a comma"}},
       "2 HKCU\\A\n4 HKCU\\A [y] 4 02,00,00,00\n7 HKCU\\A [] 1 7a,00,00,00\n"},
      {kHeader + "[HKCU\\A]\n\"x\"=hex:01,02\\",
       {{3, "a backslash in hex data must follow a comma; the value is dropped"}},
       "2 HKCU\\A\n"},
      {"REGEDIT\n[HKCU\\A]\n\"v\"=\"1\"\n",
       {{1, "a \"REGEDIT\" file (the format before REGEDIT4) sets nothing; nothing is imported"}},
       ""},
  };
  for (const Case& c : cases) {
    Read strict = Parse(c.file, false);
    EXPECT_FALSE(strict.ok) << c.file;
    EXPECT_EQ(strict.changes, "") << c.file;
    // The strict mode stops at the first bad line, so only the first warning of a row can be
    // matched with its error.
    EXPECT_EQ(strict.error.line, c.warnings[0].line) << c.file << strict.error.message;
    // The strict mode gives the reason; what the lenient mode leaves out follows it there.
    std::string reason(c.warnings[0].says);
    // Cuts the expected text at the first "; ", so "at most 8 hex digits, not 9; the value is
    // skipped" is compared as "at most 8 hex digits, not 9". Without a "; ", find gives npos and
    // substr keeps the whole string.
    reason = reason.substr(0, reason.find("; "));
    EXPECT_NE(strict.error.message.find(reason), std::string::npos) << strict.error.message;

    Read lenient = Parse(c.file, true);
    // Skipped lines do not make the lenient parse fail, not even when nothing is kept, as in the
    // REGEDIT row.
    EXPECT_TRUE(lenient.ok) << c.file << lenient.error.message;
    EXPECT_EQ(lenient.changes, c.kept) << c.file;
    EXPECT_EQ(lenient.warnings.size(), c.warnings.size()) << c.file;
    // The size check above does not end the test when it fails, so the loop stops at the shorter
    // of the two lists.
    for (std::size_t i = 0; i < std::min(lenient.warnings.size(), c.warnings.size()); ++i) {
      EXPECT_EQ(lenient.warnings[i].line, c.warnings[i].line) << c.file;
      EXPECT_NE(lenient.warnings[i].message.find(c.warnings[i].says), std::string::npos)
          << c.file << lenient.warnings[i].message;
    }
  }
}

// Text that is not valid in its code set would have to be stored with bytes replaced: both
// modes refuse the file, naming the line.
TEST(RegReadTest, BothModesRefuseTextThatIsNotValidInItsCodeSet) {
  // Only text that has to be decoded counts. A byte that is not UTF-8 is refused in a comment that
  // follows a value on its line, though the first test accepts such bytes in lines that are wholly
  // comments. Rows with zero bytes build a std::string with an explicit length, because a plain
  // literal would be cut at the first zero; those added after Utf16File() are little-endian UTF-16
  // units, such as 00 D8 for the lone surrogate U+D800.
  struct Case {
    std::string file;
    const char* encoding;
    std::size_t line;
    const char* says;
  } const cases[] = {
    {"REGEDIT4\n[HKCU\\A]\n\"t\"=\"caf\xE9\"\n", nullptr, 3,
     "the line is not valid UTF-8 text; name the file's code set with --encoding"},
    {"REGEDIT4\n[HKCU\\Caf\xE9]\n", nullptr, 2, "not valid UTF-8"},
    {"REGEDIT4\n[HKCU\\A]\n\"t\"=\"x\" ; caf\xE9\n", nullptr, 3, "not valid UTF-8"},
    {"REGEDIT4\n[HKCU\\A]\n\"p\"=hex(2):63,e9,00\n", nullptr, 3,
     "the hex(2) text of this REGEDIT4 file is not valid UTF-8"},
    {"REGEDIT4\n[HKCU\\A]\n\"m\"=hex(7):61,00,\\\n  c3,00,00\n", nullptr, 3, "the hex(7) text"},
    {"REGEDIT4\n[HKCU\\A]\n\"t\"=hex(1):ff,00\n", nullptr, 3, "the hex(1) text"},
#if !defined(_WIN32)
    // Windows' code page 1252 gives 0x81 a character (U+0081); iconv's CP1252 has none.
    {"REGEDIT4\n[HKCU\\A]\n\"t\"=\"\x81\"\n", "CP1252", 3, "not valid CP1252 text"},
    {"REGEDIT4\n[HKCU\\A]\n\"p\"=hex(2):81,00\n", "CP1252", 3, "not valid CP1252 text"},
#endif
    {"REGEDIT4\n[HKCU\\A]\n\"t\"=\"\x82 \"\n", "CP932", 3, "not valid CP932 text"},
    {kHeader + "[HKCU\\A]\n\"s\"=\"\xED\xA0\x80\"\n", nullptr, 3, "not valid UTF-8"},
    {kHeader + "[HKCU\\A]\n\"b\"=hex:01,\\\n  02,\xFF\n", nullptr, 4, "not valid UTF-8"},
    {Utf16File(kHeader + "[HKCU\\A]\n") +
         std::string("\"\x00v\x00\"\x00=\x00\"\x00\x00\xD8\"\x00", 14),
     nullptr, 3, "an unpaired UTF-16 surrogate"},
    {Utf16File(kHeader) + std::string("[\x00\x00\xDC]\x00", 6), nullptr, 2,
     "an unpaired UTF-16 surrogate"},
    {kHeader + "[HKCU\\A]\n\"a\"=\"x" + std::string(1, '\0') + "\"\n", nullptr, 3,
     "zero character"},
  };
  for (const Case& c : cases) {
    // Lenient reading must make no difference here: the same error at the same line, and no
    // changes.
    for (bool lenient : {false, true}) {
      Read read = Parse(c.file, lenient, c.encoding);
      EXPECT_FALSE(read.ok) << c.file;
      EXPECT_EQ(read.changes, "") << c.file;
      EXPECT_EQ(read.error.line, c.line) << c.file << read.error.message;
      EXPECT_NE(read.error.message.find(c.says), std::string::npos) << read.error.message;
    }
  }
}

TEST(RegReadTest, CodeSetsMustBeKnownAndKeepAscii) {
  // The first name is unknown. The other two exist but do not keep ASCII as single bytes with
  // their usual values: UTF-16 uses two bytes for each ASCII character, and IBM037 is an EBCDIC
  // set. The reader needs ASCII intact to find brackets, quotes and line ends.
  for (const char* name : {"NO-SUCH-CODE-SET", "UTF-16", "IBM037"}) {
    CodeSet code_set;
    std::string why;
    EXPECT_FALSE(code_set.Open(name, &why)) << name;
    EXPECT_NE(why.find(name), std::string::npos) << why;
    std::wstring text;
    // A failed Open() must leave the code set as it was. C3 alone is an unfinished sequence in
    // UTF-8 and fails to decode, whereas in IBM037 it is the letter C and would decode if the
    // switch had been made.
    EXPECT_FALSE(code_set.Decode("\xC3", &text)) << "still UTF-8 after " << name;
  }
}

// The writer never writes what the reader refuses: a name with an unpaired surrogate is refused,
// a text with one is written as hex(1): and read back unchanged.
TEST(RegReadTest, WriterLeavesNothingTheReaderRefuses) {
  orvreg::RegWriter writer;
  std::string why;
  EXPECT_FALSE(writer.AddKey(L"HKEY_CURRENT_USER\\a\xDC00", {}, &why));
  EXPECT_NE(why.find("unpaired UTF-16 surrogate"), std::string::npos) << why;
  EXPECT_FALSE(writer.AddKey(L"HKEY_CURRENT_USER\\a", {{L"\xD800x", REG_SZ, {0, 0}}}, &why));
  EXPECT_NE(why.find("value name holds an unpaired"), std::string::npos) << why;
  // Each is UTF-16 little-endian with a terminating zero: the lone low surrogate U+DC00, the high
  // surrogate U+D83D followed by x and not by its other half, and a carriage return, which the
  // reader would take as a line end inside a quoted string.
  const std::vector<BYTE> texts[] = {
      {0x00, 0xDC, 0, 0}, {0x3d, 0xd8, 'x', 0, 0, 0}, {'\r', 0, 0, 0}};
  for (const std::vector<BYTE>& data : texts) {
    // A new writer for each text, so that Finish() gives a file with one key and one value.
    orvreg::RegWriter one;
    ASSERT_TRUE(one.AddKey(L"HKEY_CURRENT_USER\\a", {{L"v", REG_SZ, data}}, &why));
    std::vector<RegChange> changes;
    RegParseError error;
    ASSERT_TRUE(orvreg::ParseRegFile(one.Finish(), &changes, &error)) << error.message;
    // An ASSERT, since the lines below index changes[1]. Entry 0 is the key and entry 1 its value.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].change.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(changes[1].change.data, data);
  }
}

// Adds nothing to OrvregTest except a suite name for the tests that run the tool itself.
class RegImportModesTest : public OrvregTest {};

TEST_F(RegImportModesTest, StrictChangesNothingAndLenientAppliesTheRestWithWarnings) {
  // A value stored beforehand shows two things: a refused import leaves it alone, and a successful
  // import into the same key merges with it and does not replace the key.
  ASSERT_EQ(Orvreg("set 'HKCU\\A' old --type REG_SZ kept").exit_code, 0);
  std::string before = Snapshot();
  ASSERT_TRUE(
      WriteFile(FilePath("f.reg"), kHeader + "[HKCU\\A]\n\"n\"=dword:1\n\"bad\"=dword:xyz\n"
                                             "[HKEY_USERS\\x]\n\"v\"=\"1\"\n[HKLM\\M]\n@=\"m\"\n"));
  ToolRun strict = Orvreg("import '" + FilePath("f.reg") + "'");
  EXPECT_EQ(strict.exit_code, 1);
  EXPECT_NE(strict.err.find("line 4: a dword is 1 to 8 hex digits"), std::string::npos)
      << strict.err;
  EXPECT_NE(strict.err.find("nothing was changed"), std::string::npos) << strict.err;
  EXPECT_EQ(Snapshot(), before);

  ToolRun lenient = Orvreg("import --lenient '" + FilePath("f.reg") + "'");
  // Skipped lines go to standard error as warnings and do not change the exit code.
  EXPECT_EQ(lenient.exit_code, 0) << lenient.err;
  // The tool puts the file name before each warning. Matching from "f.reg:" on leaves out the
  // directory that FilePath() may add.
  for (const char* warning :
       {"f.reg: line 4: a dword is 1 to 8 hex digits", "f.reg: line 5: \"HKEY_USERS\\x\"",
        "f.reg: line 6: a value must follow a [key] line (the one at line 5 was skipped)"}) {
    EXPECT_NE(lenient.err.find(warning), std::string::npos) << lenient.err;
  }
  std::string after = Snapshot();
  for (const char* stored : {"old    REG_SZ    kept", "n    REG_DWORD    0x1",
                             "HKEY_LOCAL_MACHINE\\M\n    (Default)    REG_SZ    m"}) {
    EXPECT_NE(after.find(stored), std::string::npos) << stored << "\n" << after;
  }
  // Searches the whole snapshot for the name, so no other key, value or text stored by this test
  // may contain "bad".
  EXPECT_EQ(after.find("bad"), std::string::npos) << after;
}

TEST_F(RegImportModesTest, EncodingNamesTheCodeSetOfEightBitText) {
  ASSERT_TRUE(WriteFile(FilePath("cp.reg"), "REGEDIT4\r\n[HKCU\\A]\r\n\"t\"=\"caf\xE9\"\r\n"));
  std::string before = Snapshot();
  ToolRun without = Orvreg("import '" + FilePath("cp.reg") + "'");
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_NE(without.err.find("line 3: the line is not valid UTF-8 text; name the file's code set "
                             "with --encoding"),
            std::string::npos)
      << without.err;
  // Lenient reading does not get past undecodable text. The snapshot below covers both refused
  // runs.
  EXPECT_EQ(Orvreg("import --lenient '" + FilePath("cp.reg") + "'").exit_code, 1);
  EXPECT_EQ(Snapshot(), before);

  ToolRun unknown = Orvreg("import --encoding NO-SUCH-SET '" + FilePath("cp.reg") + "'");
  // An unknown code set name gives exit code 2, apart from the 1 given for a file that is refused.
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("NO-SUCH-SET"), std::string::npos) << unknown.err;

  ToolRun with = Orvreg("import --encoding CP1252 '" + FilePath("cp.reg") + "'");
  EXPECT_EQ(with.exit_code, 0) << with.err;
  // The file's single byte E9 comes back as C3 A9, since the tool prints UTF-8 whatever code set
  // the file used.
  EXPECT_NE(Orvreg("query 'HKCU\\A' t").out.find("caf\xC3\xA9"), std::string::npos);
}

TEST_F(RegImportModesTest, LenientImportsNothingFromAHeaderThatSetsNothing) {
  ASSERT_TRUE(WriteFile(FilePath("old.reg"), "REGEDIT\n[HKCU\\A]\n\"v\"=\"1\"\n"));
  std::string before = Snapshot();
  // The same file gives exit code 1 in strict mode and 0 in lenient mode, where the header earns
  // only a warning. One snapshot at the end checks that neither run stored the value.
  EXPECT_EQ(Orvreg("import '" + FilePath("old.reg") + "'").exit_code, 1);
  ToolRun lenient = Orvreg("import --lenient '" + FilePath("old.reg") + "'");
  EXPECT_EQ(lenient.exit_code, 0) << lenient.err;
  EXPECT_NE(lenient.err.find("line 1: a \"REGEDIT\" file"), std::string::npos) << lenient.err;
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace orvanta::testing
