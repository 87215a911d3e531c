/*
 * Tests CString: construction, joining, comparison, case, printf-style formatting, cutting,
 * searching and trimming. Many tests are tables that pair a result with the text wanted, read back
 * through W so that the length counts as well as the characters. Formatted runs Format on a string
 * that already has text, which tells a refused format from one that left its target alone. Null
 * pointers, lengths and positions out of range and arguments inside the string's own buffer recur
 * throughout. Some results depend on the C library's locale, which belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "orvanta/afx.h"
#include "platform/afx/wide_printf.h"

namespace {

// Built from pointer and length, so a zero character inside the text does not cut it short.
std::wstring W(const CString& s) {
  return std::wstring(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

template <typename... Args>
CString Formatted(const wchar_t* format, Args... args) {
  // The old text must be gone after any Format, even a refused one.
  CString s = L"previous";
  s.Format(format, args...);
  return s;
}

TEST(StringTest, NullAndNegativeLengthGiveTheEmptyText) {
  const wchar_t* none = nullptr;
  EXPECT_TRUE(CString(none).IsEmpty());
  // The length of 4 must not lead to a read through the null pointer.
  EXPECT_TRUE(CString(none, 4).IsEmpty());
  EXPECT_TRUE(CString(L"abc", -1).IsEmpty());
  CString s = L"abc";
  s = none;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(s.GetString(), L"");
}

TEST(StringTest, PointerAndLengthTakeExactlyThatMany) {
  const wchar_t text[] = L"ab\0cd";
  // Takes 'a', 'b', the zero and 'c': the zero counts as a character and does not end the text.
  CString s(text, 4);
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_EQ(s.GetAt(2), L'\0');
  EXPECT_EQ(s.GetAt(3), L'c');
  EXPECT_NE(s, CString(text, 5));
  // Comparison must go on past the zero, or this would equal the two-character text.
  EXPECT_NE(s, CString(L"ab"));
}

TEST(StringTest, CopiesAreIndependent) {
  CString a = L"first";
  CString b = a;
  b += L'!';
  b.MakeUpper();
  EXPECT_EQ(W(a), L"first");
  EXPECT_EQ(W(b), L"FIRST!");
  CString c;
  c = b;
  b.Empty();
  EXPECT_EQ(W(c), L"FIRST!");
}

TEST(StringTest, GetAtOutsideTheTextGivesZero) {
  const CString s = L"ab";
  EXPECT_EQ(s.GetAt(1), L'b');
  EXPECT_EQ(s[0], L'a');
  // Index 2 equals the length. Unlike the arrays' GetAt, this one answers with zero instead of
  // throwing.
  EXPECT_EQ(s.GetAt(2), L'\0');
  EXPECT_EQ(s.GetAt(-1), L'\0');
  EXPECT_EQ(s.GetAt(INT_MAX), L'\0');
}

TEST(StringTest, Concatenation) {
  const CString ab = L"ab";
  const wchar_t* none = nullptr;
  const std::vector<std::pair<CString, std::wstring>> cases = {
      {ab + CString(L"cd"), L"abcd"},
      {ab + L"cd", L"abcd"},
      {L"cd" + ab, L"cdab"},
      {ab + L'c', L"abc"},
      {L'c' + ab, L"cab"},
      {ab + none, L"ab"},
      {none + ab, L"ab"},
      {ab + ab, L"abab"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(W(got), want);
  CString s = L"x";
  // Source and target are one string, so appending must cope with its own buffer growing: "x"
  // becomes "xx".
  s += s;
  // Here only a pointer into that buffer is passed, giving "xxxx".
  s += s.GetString();
  s += none;
  EXPECT_EQ(W(s), L"xxxx");
}

TEST(StringTest, ComparisonIsByCodeUnitAndCaseSensitive) {
  const CString a = L"a";
  const CString upper_b = L"B";
  EXPECT_TRUE(upper_b < a);  // 'B' is 0x42, 'a' is 0x61
  EXPECT_TRUE(a > upper_b);
  EXPECT_TRUE(a == L"a");
  EXPECT_TRUE(L"a" == a);
  EXPECT_TRUE(a != L"A");
  EXPECT_TRUE(L"b" > a);
  EXPECT_TRUE(a < CString(L"ab"));
  EXPECT_LT(a.Compare(L"b"), 0);
  EXPECT_GT(a.Compare(L"B"), 0);
  EXPECT_EQ(a.Compare(L"a"), 0);
  // Null compares as the empty text, so "a" is greater and an empty string is equal.
  EXPECT_GT(a.Compare(nullptr), 0);
  EXPECT_EQ(CString().Compare(nullptr), 0);

  // The map orders its keys with operator<, which gives 0x42, 0x61, 0x62.
  std::map<CString, int> sorted = {{L"b", 2}, {L"B", 1}, {L"a", 3}};
  std::vector<std::wstring> order;
  for (const auto& [key, value] : sorted) order.push_back(W(key));
  EXPECT_EQ(order, (std::vector<std::wstring>{L"B", L"a", L"b"}));
}

TEST(StringTest, CompareNoCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  };
  // '_' and '[' lie between 'Z' (0x5A) and 'a' (0x61), so folding to upper case instead would turn
  // the sign of the last two cases.
  const Case cases[] = {
      {L"abc", L"ABC", 0}, {L"Key[1]", L"kEY[1]", 0}, {L"abc", L"ABD", -1}, {L"ABD", L"abc", 1},
      {L"a", L"AB", -1},   {L"AB", L"a", 1},          {L"", L"", 0},        {L"", L"a", -1},
      {L"_", L"A", -1},  // folded to lower case: '_' (0x5F) sorts before 'a' (0x61)
      {L"[", L"a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.a << "\" vs \"" << c.b << "\"");
    int got = CString(c.a).CompareNoCase(c.b);
    // Only the sign of the result matters: 5 gives 1 - 0 = 1, and -5 gives 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
  EXPECT_EQ(CString().CompareNoCase(nullptr), 0);
}

TEST(StringTest, CaseFollowsTheLocale) {
  // The setting outlasts this test, so a test that depends on the "C" locale has to set it itself,
  // as the one on unconvertible narrow text does.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  EXPECT_EQ(CString(L"\u00e9t\u00e9").CompareNoCase(L"\u00c9T\u00c9"), 0);
  CString s = L"stra\u00dfe \u00e9";
  EXPECT_EQ(W(s.MakeUpper()), L"STRA\u00dfE \u00c9");
  EXPECT_EQ(W(s.MakeLower()), L"stra\u00dfe \u00e9");
}

TEST(StringTest, MakeUpperAndLowerInTheDefaultLocale) {
  CString s = L"Key 1-x_Z";
  EXPECT_EQ(W(s.MakeUpper()), L"KEY 1-X_Z");
  EXPECT_EQ(W(s.MakeLower()), L"key 1-x_z");
}

TEST(StringTest, FormatUsesTheWideMeanings) {
  // %s and %c take wide arguments here, while %hs, %S, %hc and %C take narrow ones. Standard C
  // reads a plain %s in a wide format as narrow text, so the format cannot go to the C library
  // unchanged.
  const std::vector<std::pair<CString, std::wstring>> cases = {
      {Formatted(L"%s", L"wide"), L"wide"},
      {Formatted(L"[%5s|%-5s]", L"ab", L"cd"), L"[   ab|cd   ]"},
      {Formatted(L"%.2s", L"abc"), L"ab"},
      {Formatted(L"%ls", L"wide"), L"wide"},
      {Formatted(L"%c%c", L'\u00e9', L'x'), L"\u00e9x"},
      {Formatted(L"%hs and %S", "narrow", "too"), L"narrow and too"},
      {Formatted(L"%hc%C", 'n', 'o'), L"no"},
      {Formatted(L"%d", -42), L"-42"},
      {Formatted(L"%05d|%x|%u", 42, 255u, 7u), L"00042|ff|7"},
      {Formatted(L"%ld", 1234567890L), L"1234567890"},
      {Formatted(L"%lld", 1234567890123LL), L"1234567890123"},
      {Formatted(L"%g", 0.5), L"0.5"},
      {Formatted(L"%g", 8000000.0), L"8e+06"},
      {Formatted(L"%g", 1234567.0), L"1.23457e+06"},
      {Formatted(L"%.3f", 2.0), L"2.000"},
      {Formatted(L"100%% %s", L"sure"), L"100% sure"},
      {Formatted(L"%*d", 4, 7), L"   7"},
      {Formatted(L"no conversions"), L"no conversions"},
      {Formatted(L""), L""},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(W(got), want);
}

TEST(StringTest, FormatGrowsForLongOutput) {
  const std::wstring long_text(5000, L'x');
  CString s;
  s.Format(L"<%s|%d>", long_text.c_str(), 7);
  EXPECT_EQ(W(s), L"<" + long_text + L"|7>");
  // The width comes from the arguments, so a format of three characters gives 3000: 2999 spaces
  // and the digit.
  s.Format(L"%*d", 3000, 5);
  EXPECT_EQ(W(s), std::wstring(2999, L' ') + L"5");
  // Appends 5000 characters to the 3000 already there.
  s.AppendFormat(L"%s", long_text.c_str());
  EXPECT_EQ(s.GetLength(), 8000);
}

TEST(StringTest, FormatArgumentsMayPointIntoTheTarget) {
  CString s = L"abc";
  // Both arguments point into s, so the whole result must be made before the old text is given up.
  s.Format(L"%s-%s", s.GetString(), s.GetString());
  EXPECT_EQ(W(s), L"abc-abc");
  s.AppendFormat(L"+%s", s.GetString());
  EXPECT_EQ(W(s), L"abc-abc+abc-abc");
}

TEST(StringTest, RefusedFormatsGiveTheEmptyText) {
  int count = 0;
  // A format with one bad part is refused whole: "a%yb" does not even keep its 'a'.
  const std::vector<std::pair<const char*, CString>> cases = {
      {"unknown conversion", Formatted(L"a%yb")},
      {"unfinished", Formatted(L"abc%")},
      {"unfinished with flags", Formatted(L"abc%-5")},
      {"%n", Formatted(L"abc%n", &count)},
      {"flags on %%", Formatted(L"%5%")},
      {"wrong size on %s", Formatted(L"%lls", L"x")},
      {"null format", Formatted(nullptr)},
  };
  for (const auto& [name, got] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(got.IsEmpty()) << "got \"" << got.GetString() << "\"";
  }
  // %n would store a number through the pointer; zero shows that nothing was written.
  EXPECT_EQ(count, 0);
}

TEST(StringTest, RefusedAppendFormatKeepsTheText) {
  CString s = L"kept";
  // Refusal differs from Format here: the earlier text survives, and the next append works as
  // usual.
  s.AppendFormat(L"%y", 1);
  EXPECT_EQ(W(s), L"kept");
  s.AppendFormat(L" %d", 2);
  EXPECT_EQ(W(s), L"kept 2");
}

TEST(StringTest, ArgumentPositionsAreTakenWhereTheCLibraryTakesThem) {
  CString got = Formatted(L"%2$s %1$s", L"world", L"hello");
  // "%2$s" asks for the second argument first. Where the C library lacks such positions the format
  // is refused, not filled in the wrong order.
  if (orvanta::afx::kTakesArgumentPositions) {
    EXPECT_EQ(W(got), L"hello world");
  } else {
    EXPECT_TRUE(got.IsEmpty()) << "got \"" << got.GetString() << "\"";
  }
}

// A narrow text that the "C" locale cannot convert: vswprintf fails however large the buffer, so
// this must not loop. (glibc's "C" locale is ASCII; Windows' converts every byte.)
TEST(StringTest, NarrowTextTheCLibraryCannotConvertIsRefused) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  std::mbstate_t state{};
  wchar_t converted;
  // Asks the C library itself whether the byte converts; (size_t)-1 is its answer for an invalid
  // sequence.
  if (std::mbrtowc(&converted, "\xff", 1, &state) != static_cast<std::size_t>(-1)) {
    GTEST_SKIP() << "the C library's \"C\" locale converts every byte";
  }
  // vswprintf returns a negative number both for a buffer too small and for a failed conversion.
  // The second case puts 300 characters before the bad byte, so that both causes can meet in one
  // call.
  const std::vector<std::pair<const char*, CString>> cases = {
      {"unconvertible narrow text", Formatted(L"%hs", "\xff\xfe")},
      {"unconvertible with long output", Formatted(L"%300d%hs", 1, "\xff")},
  };
  for (const auto& [name, got] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(got.IsEmpty()) << "got \"" << got.GetString() << "\"";
  }
  CString s = L"kept";
  s.AppendFormat(L"%hs", "\xff");
  EXPECT_EQ(W(s), L"kept");
}

TEST(StringTest, PartsAreClampedIntoTheText) {
  const CString s = L"abcdef";
  // A negative start becomes 0 without shortening the count, so Mid(-1, 2) gives "ab". In Mid(2,
  // INT_MAX) start plus count would overflow an int, yet the result is just the rest of the text.
  const std::vector<std::pair<CString, std::wstring>> cases = {
      {s.Left(2), L"ab"},
      {s.Left(0), L""},
      {s.Left(-1), L""},
      {s.Left(10), L"abcdef"},
      {s.Mid(2), L"cdef"},
      {s.Mid(2, 3), L"cde"},
      {s.Mid(-1, 2), L"ab"},
      {s.Mid(4, 10), L"ef"},
      {s.Mid(6), L""},
      {s.Mid(7, 1), L""},
      {s.Mid(1, -1), L""},
      {s.Mid(2, INT_MAX), L"cdef"},
      {s.Mid(INT_MIN, 1), L"a"},
      {s.Right(2), L"ef"},
      {s.Right(10), L"abcdef"},
      {s.Right(-3), L""},
      {s.Right(INT_MAX), L"abcdef"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(W(cases[i].first), cases[i].second) << "case " << i;
  }
}

TEST(StringTest, Find) {
  const CString s = L"abcabc";
  const wchar_t* none = nullptr;
  // A start equal to the length finds only the empty text, and a negative start finds nothing,
  // where Mid would clamp it. "bc" from 2 passes over the match at 1 and finds the one at 4.
  const std::vector<std::pair<int, int>> cases = {
      {s.Find(L'c'), 2},     {s.Find(L'c', 3), 5},    {s.Find(L'z'), -1},
      {s.Find(L'a', 6), -1}, {s.Find(L'a', -1), -1},  {s.Find(L"bc"), 1},
      {s.Find(L"bc", 2), 4}, {s.Find(L"bca", 2), -1}, {s.Find(L"", 6), 6},
      {s.Find(L"a", 7), -1}, {s.Find(none), -1},      {s.Find(L"abcabcx"), -1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
  }
}

TEST(StringTest, Trim) {
  struct Case {
    const wchar_t* text;
    std::wstring left;
    std::wstring right;
    std::wstring both;
  };
  const Case cases[] = {
      {L" \t a b \r\n", L"a b \r\n", L" \t a b", L"a b"},
      {L"ab", L"ab", L"ab", L"ab"},
      {L" \n\t ", L"", L"", L""},
      {L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.text << "\"");
    // Each trim gets a fresh string, so none works on the result of another.
    EXPECT_EQ(W(CString(c.text).TrimLeft()), c.left);
    EXPECT_EQ(W(CString(c.text).TrimRight()), c.right);
    EXPECT_EQ(W(CString(c.text).Trim()), c.both);
  }
  // The argument is a set of characters, not a suffix: the last three go one by one until 'o'
  // stops the trim, and the inner backslash stays.
  EXPECT_EQ(W(CString(L"\\/path\\to\\//").TrimRight(L"\\/")), L"\\/path\\to");
  EXPECT_EQ(W(CString(L"\\/path\\to\\//").TrimLeft(L"\\/")), L"path\\to\\//");
  EXPECT_EQ(W(CString(L"xxpathx").Trim(L"x")), L"path");
  // A null set trims nothing; it does not fall back to white space.
  EXPECT_EQ(W(CString(L" path ").Trim(nullptr)), L" path ");
}

}  // namespace
