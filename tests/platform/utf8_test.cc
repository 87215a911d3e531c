// UTF-8 for the tool's input and output.
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::text {
namespace {

TEST(Utf8Test, EncodesAndRepairsMalformedInput) {
  EXPECT_EQ(ToUtf8(L"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), L"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(FromUtf8("\xFF"
                     "a"),
            L"\uFFFDa");
  EXPECT_EQ(FromUtf8("\xC3"), L"\uFFFD");                      // cut short
  EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");            // over-long form
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  EXPECT_EQ(ToUtf8(std::wstring{static_cast<wchar_t>(0xD800)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orvanta::text
