/*
 * Converts by hand, one code point at a time, with no state kept between calls. Neither direction
 * reports bad input: both put U+FFFD in its place and go on. IsValidUtf8 is built on the two
 * conversions and tells replaced input from good input by comparing the round trip.
 */
#include "platform/text/utf8.h"

namespace orvanta::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsValidCodePoint(char32_t code) {
  // Surrogates are excluded because UTF-8 has no form for them; both conversions rely on this
  // test.
  return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto code = static_cast<char32_t>(text[at]);
    // Where wchar_t is a UTF-16 unit (Windows), a surrogate pair is one character.
    if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size()) {
      auto low = static_cast<char32_t>(text[at + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step of `at` keeps the low
        // half from being read again as a lone surrogate.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++at;
      }
    }
    if (!IsValidCodePoint(code)) code = kReplacement;
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      // U+00E9 splits into 3 and 0x29, giving the bytes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

std::wstring FromUtf8(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 0;
    char32_t code = length == 1   ? lead
                    : length == 2 ? (lead & 0x1F)
                    : length == 3 ? (lead & 0x0F)
                                  : (lead & 0x07);
    // The length test comes before the loop, which indexes up to i + length - 1. Leads above F4
    // could only encode values beyond U+10FFFF.
    bool valid = length != 0 && lead <= 0xF4 && i + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Smallest code point for each length, so that overlong forms are refused: C0 80 decodes to 0,
    // below 0x80.
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (code < kShortest[length] || !IsValidCodePoint(code))) valid = false;
    if (valid && sizeof(wchar_t) == 2 && code >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      i += length;
    } else if (valid) {
      out.push_back(static_cast<wchar_t>(code));
      i += length;
    } else {
      out.push_back(static_cast<wchar_t>(kReplacement));
      // Only the lead is skipped, so the bytes after it are tried afresh: E2 82 41 gives U+FFFD
      // twice and then 'A'.
      ++i;
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::wstring wide = FromUtf8(bytes);
  // A U+FFFD may be genuine input (EF BF BD), which the round trip reproduces; a replaced byte
  // comes back as those three bytes and differs.
  return wide.find(static_cast<wchar_t>(kReplacement)) == std::wstring::npos ||
         ToUtf8(wide) == bytes;
}

}  // namespace orvanta::text
