// Conversion between the API's wchar_t text and the store's UTF-16.
//
// wchar_t is 32 bits on Linux: a character beyond the Basic Multilingual Plane is one wchar_t there
// and a surrogate pair in the store. An unpaired surrogate is carried through unchanged in both
// directions. (Two wchar_t that are a high and a low surrogate in a row come back as the one
// character that they pair to, as any UTF-16 reader would take them.) On Windows wchar_t is a
// UTF-16 unit already, and every conversion here passes the units through as they are.
#ifndef ORVANTA_PLATFORM_TEXT_UTF16_H_
#define ORVANTA_PLATFORM_TEXT_UTF16_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta::text {

// Writes one wchar_t as one or two UTF-16 code units into `out`; returns how many. A value above
// U+10FFFF becomes U+FFFD.
inline std::size_t EncodeUtf16(wchar_t wide, char16_t out[2]) {
  auto code = static_cast<char32_t>(wide);
  if (code > 0x10FFFF) code = 0xFFFD;
  if (code < 0x10000) {
    out[0] = static_cast<char16_t>(code);
    return 1;
  }
  code -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (code >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  return 2;
}

// Appends `text` as UTF-16 code units to `out`.
void AppendUtf16(std::wstring_view text, std::u16string& out);
std::u16string ToUtf16(std::wstring_view text);

// Appends the UTF-16 `units` to `out` as wchar_t, joining surrogate pairs.
void AppendWide(std::u16string_view units, std::wstring& out);
std::wstring ToWide(std::u16string_view units);

// Writes `units` as wchar_t to `out`, which holds at least WideLength(units) characters (at most
// units.size()); returns how many it wrote.
std::size_t WriteWide(std::u16string_view units, wchar_t* out);

// The number of wchar_t characters that `units` becomes.
std::size_t WideLength(std::u16string_view units);

// The number of UTF-16 code units that `text` becomes.
std::size_t Utf16Length(std::wstring_view text);

// Little-endian bytes of UTF-16 text, the store's form of text values.
std::u16string FromUtf16LeBytes(const void* bytes, std::size_t byte_count);
void AppendUtf16LeBytes(std::u16string_view units, std::string& out);

// Little-endian UTF-16 bytes straight to wchar_t text, as ToWide(FromUtf16LeBytes(...)) would.
std::wstring WideFromUtf16LeBytes(const void* bytes, std::size_t byte_count);
// The same into `out`, which holds at least byte_count / 2 characters; returns how many it wrote.
std::size_t WriteWideFromUtf16LeBytes(const void* bytes, std::size_t byte_count, wchar_t* out);

}  // namespace orvanta::text

#endif  // ORVANTA_PLATFORM_TEXT_UTF16_H_
