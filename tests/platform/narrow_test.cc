// The narrow conversion on Linux: the C locale's code set.
#include "platform/text/narrow.h"

#include <gtest/gtest.h>

#include <clocale>

namespace orvanta::text {
namespace {

TEST(NarrowTest, ConvertsInTheLocaleCodeSetWithQuestionMarks) {
  char out[16];
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(WideToNarrow(L"ab\u00E9c", out, sizeof out), 5u);
  EXPECT_STREQ(out, "ab?c");
  // The terminator must fit too.
  EXPECT_EQ(WideToNarrow(L"abcd", out, 4), 0u);
  EXPECT_EQ(WideToNarrow(L"abcd", out, 5), 5u);
  EXPECT_EQ(WideToNarrow(L"", out, 1), 1u);
  EXPECT_EQ(WideToNarrow(L"", out, 0), 0u);

  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  EXPECT_EQ(WideToNarrow(L"\u00E9", out, sizeof out), 3u);
  EXPECT_STREQ(out, "\xC3\xA9");
  EXPECT_EQ(WideToNarrow(L"\u00E9", out, 3), 3u);
  EXPECT_EQ(WideToNarrow(L"\u00E9", out, 2), 0u);  // never half a character
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace orvanta::text
