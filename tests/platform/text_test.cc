// Text conversions at the seam: UTF-16 and name folding.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/text/fold.h"
#include "platform/text/utf16.h"

namespace orvanta::text {
namespace {

// Each case goes both ways through the string-returning functions and then through the buffer
// writers, so every route has to agree on the same text.
TEST(Utf16Test, RoundTripsEveryKindOfCharacter) {
  struct Case {
    std::wstring wide;
    std::u16string units;
  } const cases[] = {
      {L"", u""},
      {L"Orvanta", u"Orvanta"},
      {L"\u00E9\u4E2D", u"\u00E9\u4E2D"},
      {L"\U0001F600", {0xD83D, 0xDE00}},
      {L"a\U0010FFFFb", {u'a', 0xDBFF, 0xDFFF, u'b'}},
      // Unpaired surrogates are kept, not dropped or replaced.
      {std::wstring{static_cast<wchar_t>(0xD800), L'x'}, {0xD800, u'x'}},
      {std::wstring{static_cast<wchar_t>(0xDC00)}, {0xDC00}},
      {L"\U0001F600" + std::wstring{static_cast<wchar_t>(0xD83D)}, {0xD83D, 0xDE00, 0xD83D}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf16(c.wide), c.units);
    EXPECT_EQ(ToWide(c.units), c.wide);
    EXPECT_EQ(Utf16Length(c.wide), c.units.size());
    EXPECT_EQ(WideLength(c.units), c.wide.size());
    // The same through the writers into a buffer, from units and from their stored bytes.
    std::wstring written(c.units.size(), L'#');
    // One wide character per unit is the most the result can need, so the buffer is sized by
    // units. The returned count cuts off the unused filler: where wchar_t has 32 bits, 0xD83D
    // 0xDE00 fills one of two places.
    written.resize(WriteWide(c.units, written.data()));
    EXPECT_EQ(written, c.wide);
    std::string stored;
    AppendUtf16LeBytes(c.units, stored);
    std::wstring from_bytes(c.units.size(), L'#');
    from_bytes.resize(WriteWideFromUtf16LeBytes(stored.data(), stored.size(), from_bytes.data()));
    EXPECT_EQ(from_bytes, c.wide);
    EXPECT_EQ(WideFromUtf16LeBytes(stored.data(), stored.size()), c.wide);
  }
  std::string bytes;
  AppendUtf16LeBytes(u"A\u20AC", bytes);
  // The explicit length keeps the zero byte inside the literal. Low bytes come first: 0x0041 is
  // stored as 41 00 and 0x20AC as AC 20.
  EXPECT_EQ(bytes, std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(FromUtf16LeBytes(bytes.data(), bytes.size()), u"A\u20AC");
}

TEST(FoldTest, FoldsToUpperCaseTheSameInEveryLocale) {
  struct Case {
    char16_t in;
    char16_t out;
  } const cases[] = {
      {u'a', u'A'},           {u'Z', u'Z'},           {u'_', u'_'},
      {u'\u00E4', u'\u00C4'}, {u'\u00FF', u'\u0178'}, {u'\u0101', u'\u0100'},
      {u'\u0100', u'\u0100'}, {u'\u03C9', u'\u03A9'}, {u'\u0430', u'\u0410'},
      {u'\u00DF', u'\u00DF'},  // its upper case is two letters: left as it is
      {u'1', u'1'},           {u'\u4E2D', u'\u4E2D'}, {0xD83D, 0xD83D},
  };
  for (const char* locale : {"C", "C.UTF-8", "tr_TR.UTF-8"}) {
    // A locale that is not installed is skipped; "C" always exists, so the table is checked at
    // least once.
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    for (const Case& c : cases) EXPECT_EQ(FoldUnit(c.in), c.out) << locale << " " << int{c.in};
    EXPECT_EQ(FoldUnit(u'i'), u'I') << locale;  // no Turkish dotted capital
  }
  // The locale belongs to the whole process, so it is put back for later tests.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(CompareFolded(u"Global", u"GLOBAL"), 0);
  EXPECT_LT(CompareFolded(u"abc", u"ABCD"), 0);
  // Folding decides this order: z becomes Z (0x5A), below _ (0x5F), while an unfolded z (0x7A)
  // would be above it.
  EXPECT_GT(CompareFolded(u"_", u"z"), 0);
}

}  // namespace
}  // namespace orvanta::text
