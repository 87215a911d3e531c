// The key object's typed values, listings and removals, checked against what the store holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/registry/key_test.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// UTF-16LE bytes of `text` exactly, with no terminator added.
Bytes Utf16(const std::wstring& text) {
  // TextBytes ends its result with a two-byte zero, so cutting two bytes leaves just the
  // characters. The result has at least those two bytes, so the subtraction cannot wrap: L"" gives
  // 2 - 2 = 0 bytes.
  Bytes bytes = TextBytes(text);
  bytes.resize(bytes.size() - 2);
  return bytes;
}

// The fixture reaches one key by two routes: key_ is the object under test, while Get, Put and
// PutText go through the store helpers with path_. A test can therefore write by one route and
// check by the other, so that a matching mistake in the object's writing and reading does not hide
// itself.
class ValueAccessTest : public KeyTest {
 protected:
  Stored Get(const wchar_t* name) const { return StoredValue(HKEY_CURRENT_USER, path_, name); }
  // ASSERT_EQ returns from this helper alone, so after a failed store the calling test is marked
  // as failed but still runs on.
  void Put(const wchar_t* name, DWORD type, const Bytes& data) const {
    ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_, name, type, data), ERROR_SUCCESS);
  }
  void PutText(const wchar_t* name, const std::wstring& text) const {
    Put(name, REG_SZ, TextBytes(text));
  }

  // The path the store helpers need in full; key_ names the same key by its last part. The two
  // have to change together.
  const std::wstring path_ = Product(L"Values");
  CKRegKey key_{HKEY_CURRENT_USER, L"Values", 1, 0};
};

TEST_F(ValueAccessTest, WriteStrStoresUtf16TextWithItsTerminator) {
  // The last row follows from UTF-16: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits are 0x3D
  // and lower ten 0x200. That gives the units 0xD83D and 0xDE00, stored low byte first, then the
  // two zero bytes of the terminator.
  struct Case {
    const wchar_t* text;
    Bytes stored;
  } const cases[] = {
      {L"", {0, 0}},
      {L"0123456789", TextBytes(L"0123456789")},
      {L"\u00e9", {0xE9, 0, 0, 0}},
      {L"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},  // a surrogate pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
    ASSERT_EQ(key_.WriteStr(L"Text", c.text), 1);
    Stored stored = Get(L"Text");
    EXPECT_EQ(stored.type, REG_SZ);
    EXPECT_EQ(stored.data, c.stored);
    // Reading back through the same object shows that the terminator is not taken as part of the
    // text.
    CString text;
    EXPECT_EQ(key_.ReadStr(L"Text", text), 1);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(ValueAccessTest, WriteStrReplacesAValueOfAnotherTypeAndRefusesNullText) {
  // Starting from a double word shows that the write sets the type as well as the data.
  Put(L"v", REG_DWORD, {1, 0, 0, 0});
  ASSERT_EQ(key_.WriteStr(L"v", L"text now"), 1);
  EXPECT_EQ(Get(L"v").type, REG_SZ);
  // Null text is refused before anything changes, so the text of the previous write must still be
  // there.
  EXPECT_EQ(key_.WriteStr(L"v", nullptr), 0);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, path_, L"v"), L"text now");
}

TEST_F(ValueAccessTest, ReadStrTakesTextValuesAsStoredUpToTheirFirstZero) {
  // Texts on either side of the size that one query reads, with characters that take two units.
  const std::wstring fits(255, L'f');
  // With its terminator this is 257 UTF-16 units, one more than the 256 that the 255-character
  // text needs.
  const std::wstring just_over(256, L'o');
  // 200 + 2 + 200 = 402 units before the terminator, with the pair well inside the text.
  const std::wstring paired = std::wstring(200, L'p') + L"\U0001F600" + std::wstring(200, L'q');
  // The pair's halves are units 255 and 256, so the second half lies where the 255-character text
  // has its terminator. A reader that converted the text in pieces would split the character here.
  const std::wstring pair_at_edge = std::wstring(254, L'e') + L"\U0001F600";
  // Rows with a zero inside build their string with an explicit length, since a plain literal
  // would end at that zero. In the refused rows the expected text is the marker that the output
  // held before the call.
  struct Case {
    const char* what;
    DWORD type;
    Bytes stored;
    int result;
    std::wstring text;
  } const cases[] = {
      {"text of one query's buffer", REG_SZ, TextBytes(fits), 1, fits},
      {"text just over it", REG_SZ, TextBytes(just_over), 1, just_over},
      {"long text with a pair", REG_SZ, TextBytes(paired), 1, paired},
      {"pair across the buffer's end", REG_SZ, TextBytes(pair_at_edge), 1, pair_at_edge},
      {"long expandable text with a zero inside", REG_EXPAND_SZ,
       TextBytes(just_over + std::wstring(1, L'\0') + fits), 1, just_over},
      {"text", REG_SZ, TextBytes(L"abc"), 1, L"abc"},
      {"expandable text, unexpanded", REG_EXPAND_SZ, TextBytes(L"%HOME%\\data"), 1,
       L"%HOME%\\data"},
      {"empty text", REG_SZ, {0, 0}, 1, L""},
      {"zero inside", REG_SZ, TextBytes(std::wstring(L"ab\0cd", 5)), 1, L"ab"},
      {"no terminator", REG_SZ, Utf16(L"ab"), 1, L"ab"},
      {"double word", REG_DWORD, {1, 0, 0, 0}, 0, L"untouched"},
      {"binary", REG_BINARY, TextBytes(L"abc"), 0, L"untouched"},
      {"string list", REG_MULTI_SZ, TextBytes(std::wstring(L"a\0", 2)), 0, L"untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(L"v", c.type, c.stored);
    // The marker is set afresh for each row, so a refused read that cleared or partly filled the
    // output would show.
    CString text = L"untouched";
    EXPECT_EQ(key_.ReadStr(L"v", text), c.result);
    EXPECT_EQ(std::wstring(text.GetString()), c.text);
  }
  CString text = L"untouched";
  EXPECT_EQ(key_.ReadStr(L"missing", text), 0);
  EXPECT_EQ(text, L"untouched");
}

// The check compares the buffer size in bytes with the stored size in bytes, terminator included,
// and wants the buffer strictly larger. Ten characters are stored as 10 * 2 + 2 = 22 bytes, so 22
// is refused and 23 accepted, although the narrow text would need just 11.
TEST_F(ValueAccessTest, NarrowReadNeedsABufferLargerThanTheStoredUtf16Size) {
  struct Case {
    DWORD type;
    const wchar_t* text;
    DWORD buffer_size;
    int result;
    const char* narrow;  // the buffer afterwards
  } const cases[] = {
      {REG_SZ, L"0123456789", 22, 0, "untouched"},
      {REG_SZ, L"0123456789", 23, 1, "0123456789"},
      {REG_SZ, L"0123456789", 64, 1, "0123456789"},
      {REG_SZ, L"", 2, 0, "untouched"},
      {REG_SZ, L"", 3, 1, ""},
      {REG_EXPAND_SZ, L"%X%", 9, 1, "%X%"},
      // Neither the "C" locale nor an ANSI code page has a snowman.
      {REG_SZ, L"caf\u2603", 11, 1, "caf?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)) + " into " +
                 std::to_string(c.buffer_size));
    Put(L"v", c.type, TextBytes(c.text));
    // The array is larger than the sizes passed in, apart from the row of 64, so the call is
    // judged by the size it is told and not by the real one.
    char buffer[64] = "untouched";
    EXPECT_EQ(key_.ReadStr(L"v", buffer, c.buffer_size), c.result);
    EXPECT_STREQ(buffer, c.narrow);
  }
  std::string buffer = "untouched";
  // Size 10 is exactly the nine characters of the marker and their terminator, all of which must
  // survive the failed read.
  EXPECT_EQ(key_.ReadStr(L"missing", buffer.data(), 10), 0);
  EXPECT_EQ(buffer, "untouched");
}

TEST_F(ValueAccessTest, NarrowReadConvertsToTheCodeSetOfTheCurrentLocale) {
  // The conversion depends on LC_CTYPE, so the expected bytes hold just under a UTF-8 locale; a
  // system without this one skips the test and does not fail it.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale here";
  PutText(L"v", L"caf\u00e9");
  char buffer[64] = "untouched";
  // Four characters are stored as 10 bytes, so 11 is the smallest size accepted. The converted
  // text takes 5 bytes and a zero, as the accented letter becomes two bytes.
  EXPECT_EQ(key_.ReadStr(L"v", buffer, 11), 1);
  EXPECT_STREQ(buffer, "caf\xc3\xa9");
  // The stored size passes the check, but the converted text does not fit the buffer.
  PutText(L"v", std::wstring(10, L'\u20ac'));
  // Ten euro signs are stored as 22 bytes, which 23 exceeds, but each becomes three bytes in
  // UTF-8: 30 and a terminator do not fit in 23. The read has to fail here and not return a
  // shortened text.
  EXPECT_EQ(key_.ReadStr(L"v", buffer, 23), 0);
  char roomy[64] = {};
  EXPECT_EQ(key_.ReadStr(L"v", roomy, sizeof roomy), 1);
  // 10 characters of 3 bytes each, so nothing was cut once there was room.
  EXPECT_EQ(std::string(roomy).size(), 30u);
}

TEST_F(ValueAccessTest, WriteIntStoresDecimalText) {
  // INT_MIN is included because its magnitude does not fit an int: code that negates the value
  // before printing its digits would overflow.
  struct Case {
    int value;
    const wchar_t* text;
  } const cases[] = {
      {0, L"0"}, {42, L"42"}, {-42, L"-42"}, {INT_MAX, L"2147483647"}, {INT_MIN, L"-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(key_.WriteInt(L"n", c.value), 1);
    // Integers are stored as text and not as a double word, which is why ReadDword refuses them.
    Stored stored = Get(L"n");
    EXPECT_EQ(stored.type, REG_SZ);
    EXPECT_EQ(stored.data, TextBytes(c.text));
    int read = 0;
    EXPECT_EQ(key_.ReadInt(L"n", &read), 1);
    EXPECT_EQ(read, c.value);
  }
}

TEST_F(ValueAccessTest, WriteDoubleStoresSixSignificantDigitsWithAThreeDigitExponent) {
  // The form is that of printf's %g: exponent form begins when the exponent, after rounding, is
  // below -4 or at least 6. So 0.0001 and 100000 stay plain while 1e-5 and 1e6 do not. The C
  // standard asks for at least two exponent digits, which gives 1e+06 on Linux; the stored text
  // must have three, and 1e+100 must not gain a fourth.
  struct Case {
    double value;
    const wchar_t* text;
  } const cases[] = {
      {1e6, L"1e+006"},
      {0.0001, L"0.0001"},
      {1234567, L"1.23457e+006"},
      {1e-5, L"1e-005"},
      {-2.5, L"-2.5"},
      {100000, L"100000"},
      {0, L"0"},
      {8e6, L"8e+006"},
      {-1e6, L"-1e+006"},
      {999999.5, L"1e+006"},  // rounds up into the exponent form
      {123456.7, L"123457"},
      {0.000123456789, L"0.000123457"},
      {1.5, L"1.5"},
      {1e100, L"1e+100"},
      {1.25e-300, L"1.25e-300"},
      {123456789012.0, L"1.23457e+011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(key_.WriteDouble(L"d", c.value), 1);
    Stored stored = Get(L"d");
    EXPECT_EQ(stored.type, REG_SZ);
    // The bytes are compared so that the terminator counts too; the message adds the stored text
    // in readable form.
    EXPECT_EQ(stored.data, TextBytes(c.text))
        << "stored " << ::testing::PrintToString(StoredText(HKEY_CURRENT_USER, path_, L"d"));
  }
  // A double reads back rounded to six significant digits.
  ASSERT_EQ(key_.WriteDouble(L"d", 1234567), 1);
  double read = 0;
  EXPECT_EQ(key_.ReadDouble(L"d", &read), 1);
  // The stored text is 1.23457e+006. Both sides are whole numbers that a double holds exactly, so
  // comparing for equality is sound.
  EXPECT_EQ(read, 1234570.0);
}

TEST_F(ValueAccessTest, ReadIntParsesTheTextAsWcstolWithBaseZero) {
  // Base zero lets the prefix choose the base: 0x for hexadecimal, a leading 0 for octal,
  // otherwise decimal. Results outside the range of int are clamped to its nearest end. Where long
  // has 64 bits, wcstol alone does not do this: 0xFFFFFFFF fits such a long, and plain narrowing
  // would give -1 instead of INT_MAX.
  struct Case {
    const wchar_t* text;
    int value;
  } const cases[] = {
      {L"0x1A", 26},
      {L"0X1f", 31},
      {L"-0x10", -16},
      {L"010", 8},
      {L"08", 0},  // octal stops at the 8
      {L"  -42abc", -42},
      {L" \t\n+7", 7},
      {L"abc", 0},
      {L"", 0},
      {L"2147483647", INT_MAX},
      {L"2147483648", INT_MAX},
      {L"99999999999", INT_MAX},
      {L"0xFFFFFFFF", INT_MAX},
      {L"-2147483648", INT_MIN},
      {L"-2147483649", INT_MIN},
      {L"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
    PutText(L"n", c.text);
    // A start value that no row expects proves that text without a number writes 0 and does not
    // leave the output alone.
    int value = 12345;
    EXPECT_EQ(key_.ReadInt(L"n", &value), 1);
    EXPECT_EQ(value, c.value);
  }
  // Expandable text is accepted as a number just like plain text.
  Put(L"n", REG_EXPAND_SZ, TextBytes(L"17"));
  int value = 0;
  EXPECT_EQ(key_.ReadInt(L"n", &value), 1);
  EXPECT_EQ(value, 17);
}

TEST_F(ValueAccessTest, ReadDoubleParsesTheTextAsWcstod) {
  // Parsing skips leading blanks and stops at the first character that cannot continue the number,
  // so L"  3.25abc" gives 3.25. Text with no number at all is a successful read of 0.
  struct Case {
    const wchar_t* text;
    double value;
  } const cases[] = {
      {L"2.5", 2.5}, {L"-1e+006", -1e6}, {L"  3.25abc", 3.25},
      {L".5", 0.5},  {L"1e-005", 1e-5},  {L"abc", 0.0},
      {L"", 0.0},    {L"+4", 4.0},       {L"1.23457e+006", 1234570.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
    PutText(L"d", c.text);
    // No row expects -99, so a read that reported success without writing its output would be
    // caught.
    double value = -99.0;
    EXPECT_EQ(key_.ReadDouble(L"d", &value), 1);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(ValueAccessTest, NumberReadsOfAMissingValueFailAndKeepTheOutput) {
  // The start values differ from zero, so a failed read that zeroed its output would be noticed.
  int number = -7;
  double real = -7.5;
  DWORD word = 77;
  EXPECT_EQ(key_.ReadInt(L"missing", &number), 0);
  EXPECT_EQ(key_.ReadDouble(L"missing", &real), 0);
  EXPECT_EQ(key_.ReadDword(L"missing", &word), 0);
  EXPECT_EQ(number, -7);
  EXPECT_EQ(real, -7.5);
  EXPECT_EQ(word, 77u);
}

TEST_F(ValueAccessTest, DoubleWordsAndTextNumbersRefuseEachOther) {
  // WriteInt stores the text "5", and ReadDword does not convert it.
  ASSERT_EQ(key_.WriteInt(L"int", 5), 1);
  DWORD word = 77;
  EXPECT_EQ(key_.ReadDword(L"int", &word), 0);
  EXPECT_EQ(word, 77u);

  // The other way round, the text reader and both number readers refuse a double word, and each
  // leaves its output as it was.
  ASSERT_EQ(key_.WriteDword(L"word", 5), 1);
  int number = -7;
  double real = -7.5;
  CString text = L"untouched";
  EXPECT_EQ(key_.ReadInt(L"word", &number), 0);
  EXPECT_EQ(key_.ReadDouble(L"word", &real), 0);
  EXPECT_EQ(key_.ReadStr(L"word", text), 0);
  EXPECT_EQ(number, -7);
  EXPECT_EQ(real, -7.5);
  EXPECT_EQ(text, L"untouched");
}

TEST_F(ValueAccessTest, DoubleWordIsStoredAsFourLittleEndianBytes) {
  // The middle value has four different bytes, so a wrong byte order shows: it must be stored as
  // 78 56 34 12. The other two are the ends of the range.
  for (DWORD value : {DWORD{0}, DWORD{0x12345678}, DWORD{0xFFFFFFFF}}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(key_.WriteDword(L"w", value), 1);
    Stored stored = Get(L"w");
    EXPECT_EQ(stored.type, REG_DWORD);
    EXPECT_EQ(stored.data, Bytes({static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)}));
    DWORD read = 0;
    EXPECT_EQ(key_.ReadDword(L"w", &read), 1);
    EXPECT_EQ(read, value);
  }
}

TEST_F(ValueAccessTest, ReadDwordNeedsADoubleWordOfFourBytes) {
  // Type and size are tested apart: the first row has the right size with the wrong type, the
  // second the right type with twice the size. Neither may be reinterpreted or cut to four bytes.
  struct Case {
    const char* what;
    DWORD type;
    Bytes stored;
  } const cases[] = {
      {"binary of four bytes", REG_BINARY, {1, 0, 0, 0}},
      {"double word of eight bytes", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"text", REG_SZ, TextBytes(L"1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(L"w", c.type, c.stored);
    DWORD word = 77;
    EXPECT_EQ(key_.ReadDword(L"w", &word), 0);
    EXPECT_EQ(word, 77u);
  }
}

TEST_F(ValueAccessTest, ReadBinTellsTheCapacityItNeeds) {
  const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(key_.WriteBin(L"b", data, sizeof data), 1);
  Stored stored = Get(L"b");
  EXPECT_EQ(stored.type, REG_BINARY);
  EXPECT_EQ(stored.data, block);

  // The size argument works both ways: it brings the capacity in and takes the stored size out,
  // whether or not the read succeeds. Capacity 7 is one byte short and must copy nothing, not the
  // first seven bytes.
  struct Case {
    DWORD capacity;
    int result;
    bool filled;
  } const cases[] = {{0, 0, false}, {4, 0, false}, {7, 0, false}, {8, 1, true}, {16, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    // The filler byte does not occur in the block, so bytes written by a refused read, or beyond
    // the eighth by a successful one, would be visible.
    Bytes buffer(16, 0xEE);
    DWORD size = c.capacity;
    EXPECT_EQ(key_.ReadBin(L"b", buffer.data(), &size), c.result);
    EXPECT_EQ(size, 8u);
    Bytes expected(16, 0xEE);
    if (c.filled) std::copy(block.begin(), block.end(), expected.begin());
    EXPECT_EQ(buffer, expected);
  }

  // A second call with the capacity learnt from the first succeeds.
  DWORD size = 2;
  // The first call fails but changes size from 2 to 8, which is then both the new buffer length
  // and the capacity for the second call.
  Bytes buffer(2);
  ASSERT_EQ(key_.ReadBin(L"b", buffer.data(), &size), 0);
  buffer.resize(size);
  EXPECT_EQ(key_.ReadBin(L"b", buffer.data(), &size), 1);
  EXPECT_EQ(buffer, block);
}

TEST_F(ValueAccessTest, ReadBinOfAnotherTypeOrAMissingValueFailsWithTheStoredSize) {
  struct Case {
    const char* name;
    DWORD type;
    Bytes stored;
    // The size reported after the failure: three characters and a terminator make 8 bytes, a
    // double word 4, and a missing value 0.
    DWORD size;
  } const cases[] = {
      {"text", REG_SZ, TextBytes(L"abc"), 8},
      {"word", REG_DWORD, {1, 0, 0, 0}, 4},
      {"missing", REG_NONE, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // REG_NONE marks the row in which nothing is stored. The value "v" still exists from the rows
    // before it, so that row has to read another name.
    if (c.type != REG_NONE) Put(L"v", c.type, c.stored);
    Bytes buffer(64, 0xEE);
    // The capacity is ample for each row, so a failure can come from the type or the absence of
    // the value, not from lack of room.
    DWORD size = 64;
    EXPECT_EQ(key_.ReadBin(c.type != REG_NONE ? L"v" : L"missing", buffer.data(), &size), 0);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(buffer, Bytes(64, 0xEE));
  }
}

TEST_F(ValueAccessTest, EmptyBlockRoundTrips) {
  // C++ has no arrays of length zero, so one unused byte supplies a valid pointer while the length
  // passed is 0.
  unsigned char none[1] = {0};
  ASSERT_EQ(key_.WriteBin(L"b", none, 0), 1);
  Stored stored = Get(L"b");
  EXPECT_EQ(stored.type, REG_BINARY);
  EXPECT_EQ(stored.data, Bytes{});
  unsigned char buffer[4] = {9, 9, 9, 9};
  DWORD size = sizeof buffer;
  EXPECT_EQ(key_.ReadBin(L"b", buffer, &size), 1);
  // An empty block is a success with size 0; the return value is what tells it from a missing
  // value, which also gives size 0.
  EXPECT_EQ(size, 0u);
}

TEST_F(ValueAccessTest, WriteMultiStrStoresEachStringAndAClosingZero) {
  // Each string is followed by a zero and the list by one more, so L"a", L"bc" takes 2 + 3 + 1 = 6
  // characters. An empty list is that closing zero alone. The explicit lengths keep the zeros in
  // the expected strings.
  struct Case {
    std::vector<std::wstring> list;
    std::wstring stored;  // the characters stored, every zero included
  } const cases[] = {
      {{}, std::wstring(L"\0", 1)},
      {{L"a"}, std::wstring(L"a\0\0", 3)},
      {{L"a", L"bc"}, std::wstring(L"a\0bc\0\0", 6)},
      {{L"Mass", L"Scan", L"\u00e9"}, std::wstring(L"Mass\0Scan\0\u00e9\0\0", 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.size());
    CStringArray list;
    Fill(list, c.list);
    ASSERT_EQ(key_.WriteMultiStr(L"m", list), 1);
    Stored stored = Get(L"m");
    EXPECT_EQ(stored.type, REG_MULTI_SZ);
    // The expected string already contains all its zeros, so TextBytes would add one too many.
    EXPECT_EQ(stored.data, Utf16(c.stored));
    CStringArray read;
    // Old entries must be replaced by the read and not added to, even when the stored list is
    // empty.
    Fill(read, {L"stale", L"entries"});
    EXPECT_EQ(key_.ReadMultiStr(L"m", read), 1);
    EXPECT_EQ(Strings(read), c.list);
  }
}

TEST_F(ValueAccessTest, ReadMultiStrStopsAtTheFirstEmptyStringOrTheEndOfTheData) {
  // An empty string cannot be told from the closing zero, so whatever follows it is lost: a,
  // empty, b reads as just a. Data that ends without its zeros still yields its last string.
  struct Case {
    const char* what;
    std::wstring stored;
    std::vector<std::wstring> list;
  } const cases[] = {
      {"two strings", std::wstring(L"a\0b\0\0", 5), {L"a", L"b"}},
      {"second string empty", std::wstring(L"a\0\0b\0\0", 6), {L"a"}},
      {"no closing zeros", std::wstring(L"a\0b", 3), {L"a", L"b"}},
      {"a single zero", std::wstring(L"\0", 1), {}},
      {"beginning with a zero", std::wstring(L"\0a\0\0", 4), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The data must go in without an added terminator, or the row without closing zeros would not
    // test the end of the data.
    Put(L"m", REG_MULTI_SZ, Utf16(c.stored));
    CStringArray read;
    Fill(read, {L"stale"});
    EXPECT_EQ(key_.ReadMultiStr(L"m", read), 1);
    EXPECT_EQ(Strings(read), c.list);
  }
}

TEST_F(ValueAccessTest, ReadMultiStrOfAnotherTypeOrAMissingValueKeepsTheList) {
  PutText(L"text", L"a");
  CStringArray read;
  // Unlike a successful read, a failed one must not clear the list first.
  Fill(read, {L"kept"});
  EXPECT_EQ(key_.ReadMultiStr(L"text", read), 0);
  EXPECT_EQ(key_.ReadMultiStr(L"missing", read), 0);
  EXPECT_EQ(Strings(read), std::vector<std::wstring>{L"kept"});
}

TEST_F(ValueAccessTest, ListingsGiveTheNamesInTheStoresOrder) {
  for (const wchar_t* sub : {L"beta", L"Alpha", L"gamma"}) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, (path_ + L"\\" + sub).c_str(), &key), ERROR_SUCCESS);
    // Creating the key returns an open handle, which is not needed once the sub-key exists.
    RegCloseKey(key);
  }
  // The empty name is the key's unnamed value, which the listing must report as an empty string
  // and count as an entry.
  for (const wchar_t* name : {L"Zeta", L"", L"eta"}) PutText(name, L"x");

  CStringArray names;
  Fill(names, {L"stale"});
  EXPECT_EQ(key_.GetSubkeyNames(names), 1);
  // The expected order is taken from the store and not written out here. The size check after it
  // rules out two lists that agree because both are empty, and a stale entry left in front.
  EXPECT_EQ(Strings(names), StoredSubKeys(HKEY_CURRENT_USER, path_));
  EXPECT_EQ(names.GetSize(), 3);

  Fill(names, {L"stale"});
  EXPECT_EQ(key_.GetSubvalueNames(names), 1);
  EXPECT_EQ(Strings(names), StoredValueNames(HKEY_CURRENT_USER, path_));
  EXPECT_EQ(names.GetSize(), 3);
}

// A character beyond the Basic Multilingual Plane is one wchar_t on Linux and two on Windows;
// either way it comes back whole from every kind of text the library stores.
TEST_F(ValueAccessTest, CharactersBeyondTheBasicPlaneSurviveEveryTextThatIsStored) {
  const std::wstring smile = L"\U0001F600";
  const std::wstring text = L"a" + smile + L"b";

  ASSERT_EQ(key_.WriteStr(L"text", text.c_str()), 1);
  CString read;
  EXPECT_EQ(key_.ReadStr(L"text", read), 1);
  EXPECT_EQ(std::wstring(read.GetString()), text);
  // Four units and a terminator, 10 bytes in all, whatever the width of wchar_t.
  EXPECT_EQ(Get(L"text").data, (Bytes{'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 'b', 0, 0, 0}))
      << "stored as a surrogate pair";

  CStringArray list;
  list.Add(CString(text.c_str()));
  list.Add(CString(smile.c_str()));
  ASSERT_EQ(key_.WriteMultiStr(L"list", list), 1);
  CStringArray list_read;
  EXPECT_EQ(key_.ReadMultiStr(L"list", list_read), 1);
  EXPECT_EQ(Strings(list_read), (std::vector<std::wstring>{text, smile}));

  const std::wstring name = smile + L"name";
  ASSERT_EQ(key_.WriteStr(name.c_str(), L"v"), 1);
  CKRegKey sub(key_, (smile + L"key").c_str(), 1, 0);
  ASSERT_EQ(sub.IsValid(), 1);
  CStringArray names;
  EXPECT_EQ(key_.GetSubvalueNames(names), 1);
  const std::vector<std::wstring> value_names = Strings(names);
  // The key also holds the values "text" and "list" by now, so the name is searched for; the
  // sub-key list, with a single entry, can be compared whole.
  EXPECT_NE(std::find(value_names.begin(), value_names.end(), name), value_names.end());
  EXPECT_EQ(key_.GetSubkeyNames(names), 1);
  EXPECT_EQ(Strings(names), std::vector<std::wstring>{smile + L"key"});

  // Here the character stands in the section, the entry name and the text at once, so a loss in
  // any of the three makes the read fail or differ.
  ASSERT_EQ(KWritePrivateProfileStr(smile.c_str(), name.c_str(), text.c_str()), 1);
  CString profile;
  EXPECT_EQ(KGetPrivateProfileStr(smile.c_str(), name.c_str(), profile), 1);
  EXPECT_EQ(std::wstring(profile.GetString()), text);
}

TEST_F(ValueAccessTest, ListingsOfAKeyWithoutEntriesGiveAnEmptyList) {
  CStringArray names;
  Fill(names, {L"stale"});
  // Having no entries is a success, and the list is still emptied of what it held before.
  EXPECT_EQ(key_.GetSubkeyNames(names), 1);
  EXPECT_EQ(names.GetSize(), 0);
  Fill(names, {L"stale"});
  EXPECT_EQ(key_.GetSubvalueNames(names), 1);
  EXPECT_EQ(names.GetSize(), 0);
}

TEST_F(ValueAccessTest, ValueNameLongerThan511CharactersEndsTheListing) {
  // 1 + 510 = 511 characters, the longest name that is listed; the next one has 512. The first
  // letters are in alphabetical order as well as in order of writing, so "d" comes after the long
  // name either way.
  const std::wstring fits = L"b" + std::wstring(510, L'x');
  const std::wstring too_long = L"c" + std::wstring(511, L'x');
  for (const std::wstring& name : {std::wstring(L"a"), fits, too_long, std::wstring(L"d")}) {
    PutText(name.c_str(), L"v");
  }
  CStringArray names;
  EXPECT_EQ(key_.GetSubvalueNames(names), 1);
  // The long name ends the listing and is not merely skipped, so "d" is absent too, yet the call
  // returns 1. A caller cannot tell from the result that names were left out.
  EXPECT_EQ(Strings(names), (std::vector<std::wstring>{L"a", fits}));
}

TEST_F(ValueAccessTest, DeleteRemovesAValueOrAWholeSubTree) {
  PutText(L"Value", L"1");
  PutText(L"Other", L"2");
  // Storing a value also creates the keys on its path, so these three calls build a tree of two
  // levels below Tree and a neighbour that must survive.
  for (const wchar_t* sub : {L"Tree\\A\\B", L"Tree\\C", L"Keep"}) {
    ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\" + sub, L"v", REG_SZ, TextBytes(L"x")),
              ERROR_SUCCESS);
  }
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\Tree", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);

  EXPECT_EQ(key_.Delete(L"Value"), 1);
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{L"Other"});

  EXPECT_EQ(key_.Delete(L"Tree"), 1);
  // Delete took the name as a sub-key because no value is called Tree. Everything below it goes as
  // well, though the key was not empty.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path_ + L"\\Tree"));
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{L"Keep"});
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{L"Other"});
  EXPECT_EQ(key_.IsValid(), 1);
  // The object opened the key for each call and closed it again, so no handle may be left from the
  // walk over the sub-tree.
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ValueAccessTest, DeleteOfANameThatIsNeitherFailsAndChangesNothing) {
  PutText(L"Value", L"1");
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\Sub", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
  // No name, or the empty one while no unnamed value is stored, names no sub-key either (as a
  // path it would name the key itself).
  for (const wchar_t* name : {L"None", L"", static_cast<const wchar_t*>(nullptr)}) {
    // A null name needs its own label, since a std::wstring cannot be built from a null pointer.
    SCOPED_TRACE(name == nullptr ? std::string("null")
                                 : ::testing::PrintToString(std::wstring(name)));
    EXPECT_EQ(key_.Delete(name), 0);
    EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{L"Value"});
    EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{L"Sub"});
    EXPECT_EQ(key_.IsValid(), 1);
  }
}

TEST_F(ValueAccessTest, DeleteOfANameSharedByAValueAndASubKeyRemovesOnlyTheValue) {
  PutText(L"Both", L"1");
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\Both", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
  // A value is looked for before a sub-key, so a second Delete of the same name would be needed to
  // reach the sub-key.
  EXPECT_EQ(key_.Delete(L"Both"), 1);
  EXPECT_EQ(Get(L"Both").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, path_ + L"\\Both", L"v"), L"x");
}

TEST_F(ValueAccessTest, DeleteAllRemovesBothASubKeyAndAValueOfOneName) {
  PutText(L"Both", L"1");
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\Both", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
  // DeleteAll goes through values and sub-keys alike, so a shared name does not shield the sub-key
  // as it does in Delete.
  EXPECT_EQ(key_.DeleteAll(), 1);
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{});
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{});
}

TEST_F(ValueAccessTest, DeleteOfASubTreeFailsWhenTheStoreRefusesARemoval) {
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\Tree\\Leaf", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
  // The fault is set after the tree is built, so it meets the first key removal that Delete asks
  // of the store.
  store::testing::FailNext(Operation::kDeleteKey, ERROR_ACCESS_DENIED, 1);
  EXPECT_EQ(key_.Delete(L"Tree"), 0);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, path_ + L"\\Tree"));
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ValueAccessTest, DeleteAllEmptiesTheKeyAndLeavesIt) {
  PutText(L"a", L"1");
  Put(L"b", REG_DWORD, {1, 0, 0, 0});
  // The sub-keys differ in depth and branch at One, so removal has to go below the first level and
  // handle siblings there.
  for (const wchar_t* sub : {L"One\\Two\\Three", L"One\\Four", L"Five"}) {
    ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\" + sub, L"v", REG_SZ, TextBytes(L"x")),
              ERROR_SUCCESS);
  }
  EXPECT_EQ(key_.DeleteAll(), 1);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, path_));
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{});
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, path_), std::vector<std::wstring>{});
  EXPECT_EQ(key_.IsValid(), 1);
  EXPECT_EQ(HeldHandles(), 0);
  // An empty key: nothing to do, and success.
  EXPECT_EQ(key_.DeleteAll(), 1);
  // The object is still usable for writing after the key was emptied twice.
  EXPECT_EQ(key_.WriteStr(L"after", L"ok"), 1);
}

TEST_F(ValueAccessTest, DeleteAllOnAParentBasedKeyLeavesItsParent) {
  PutText(L"parent value", L"kept");
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, path_ + L"\\Child\\Deep", L"v", REG_SZ, TextBytes(L"x")),
            ERROR_SUCCESS);
  // Storing the value under Child\Deep has already created Child, so this object opens an existing
  // key, named relative to key_.
  CKRegKey child(key_, L"Child", 0, 0);
  ASSERT_EQ(child.IsValid(), 1);
  EXPECT_EQ(child.DeleteAll(), 1);
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, path_ + L"\\Child"), std::vector<std::wstring>{});
  // Emptying the child must not reach up to the key it was opened from.
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, path_, L"parent value"), L"kept");
}

TEST(MywcstodTest, ParsesTheNarrowedTextAsStrtod) {
  // The last two rows sit on either side of the limit: 509 blanks leave room for two digits, so
  // 12345 is read as 12, while 506 blanks and five digits make exactly 511 bytes and are read
  // whole.
  struct Case {
    std::wstring text;
    double value;
  } const cases[] = {
      {L"2.5", 2.5},
      {L"  -1e3xyz", -1000.0},
      {L"1e-005", 1e-5},
      {L"abc", 0.0},
      {L"", 0.0},
      // Only the first 511 bytes are parsed.
      {std::wstring(509, L' ') + L"12345", 12.0},
      {std::wstring(506, L' ') + L"12345", 12345.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(mywcstod(c.text.c_str()), c.value);
  }
}

}  // namespace
}  // namespace orvanta::testing
