// The narrow conversion on Windows: the ANSI code page, with its own default character.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/text/narrow.h"

namespace orvanta::text {
namespace {

TEST(NarrowTest, ConvertsInTheAnsiCodePageWithItsDefaultCharacter) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8";
  CPINFO code_page;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &code_page));
  const char fallback = static_cast<char>(code_page.DefaultChar[0]);
  char out[16];
  // A snowman is in no ANSI code page.
  EXPECT_EQ(WideToNarrow(L"ab\u2603c", out, sizeof out), 5u);
  EXPECT_EQ(std::string(out), std::string("ab") + fallback + "c");
  // The terminator must fit too.
  EXPECT_EQ(WideToNarrow(L"abcd", out, 4), 0u);
  EXPECT_EQ(WideToNarrow(L"abcd", out, 5), 5u);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(WideToNarrow(L"", out, 1), 1u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(WideToNarrow(L"", out, 0), 0u);
}

}  // namespace
}  // namespace orvanta::text
