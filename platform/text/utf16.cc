/*
 * Converts between wchar_t text, UTF-16 units and little-endian UTF-16 bytes. The decoding paths
 * share DecodeUnits, which reads units through a callback and hands on each wchar_t, so units and
 * bytes follow the same pairing rule; WriteWide bypasses it when no pair can need joining.
 * Unpaired surrogates are kept as they are rather than replaced.
 */
#include "platform/text/utf16.h"

namespace orvanta::text {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void AppendUtf16(std::wstring_view text, std::u16string& out) {
  char16_t units[2];
  for (wchar_t wide : text) out.append(units, EncodeUtf16(wide, units));
}

std::u16string ToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  AppendUtf16(text, out);
  return out;
}

namespace {

// wchar_t is a UTF-16 code unit itself where it is 16 bits wide (Windows), and a whole code point
// where it is 32 (Linux).
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == sizeof(char16_t);

// Passes each wchar_t that the `count` units `unit(i)` become to `put`, joining surrogate pairs
// where a wchar_t can hold the character they make.
template <typename Unit, typename Put>
void DecodeUnits(std::size_t count, Unit&& unit, Put&& put) {
  if constexpr (kWideIsUtf16) {
    for (std::size_t i = 0; i < count; ++i) put(static_cast<wchar_t>(unit(i)));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    char16_t first = unit(i);
    // At the end of the input the zero is no low surrogate, so a final high surrogate is passed on
    // alone.
    char16_t second = i + 1 < count ? unit(i + 1) : u'\0';
    if (IsHighSurrogate(first) && IsLowSurrogate(second)) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      char32_t code = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                      (static_cast<char32_t>(second) - 0xDC00);
      put(static_cast<wchar_t>(code));
      ++i;
    } else {
      put(static_cast<wchar_t>(first));
    }
  }
}

template <typename Put>
void DecodeUtf16(std::u16string_view units, Put&& put) {
  DecodeUnits(
      units.size(), [units](std::size_t i) { return units[i]; }, put);
}

template <typename Put>
void DecodeUtf16Le(const void* bytes, std::size_t byte_count, Put&& put) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  // An odd last byte is ignored. Building units from single bytes works at any alignment and in
  // either machine byte order.
  DecodeUnits(
      byte_count / 2,
      [b](std::size_t i) { return static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8)); }, put);
}

}  // namespace

void AppendWide(std::u16string_view units, std::wstring& out) {
  DecodeUtf16(units, [&out](wchar_t c) { out.push_back(c); });
}

// `out` is not bounds-checked; room for units.size() characters is enough, as joining pairs only
// shortens the text.
std::size_t WriteWide(std::u16string_view units, wchar_t* out) {
  // Names and most texts hold no surrogates: then each unit is one wchar_t, copied in a loop that
  // the compiler vectorizes, as is the check before it.
  bool any_surrogate = false;
  // The top five bits are the same for D800 to DFFF, so one test finds both high and low
  // surrogates.
  for (char16_t unit : units) any_surrogate |= (unit & 0xF800) == 0xD800;
  if (!any_surrogate || kWideIsUtf16) {
    for (std::size_t i = 0; i < units.size(); ++i) out[i] = static_cast<wchar_t>(units[i]);
    return units.size();
  }
  std::size_t written = 0;
  DecodeUtf16(units, [&](wchar_t c) { out[written++] = c; });
  return written;
}

std::wstring ToWide(std::u16string_view units) {
  std::wstring out;
  out.reserve(units.size());
  AppendWide(units, out);
  return out;
}

// Counts by the same pairing as DecodeUnits, so that it equals what WriteWide writes: the units
// 0061 D83D DE00 give 2 where wchar_t is 32 bits wide.
std::size_t WideLength(std::u16string_view units) {
  std::size_t length = units.size();
  if constexpr (kWideIsUtf16) return length;
  // Written as i + 1 < size because size - 1 would wrap around for empty input.
  for (std::size_t i = 0; i + 1 < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && IsLowSurrogate(units[i + 1])) {
      --length;
      ++i;
    }
  }
  return length;
}

std::size_t Utf16Length(std::wstring_view text) {
  std::size_t length = 0;
  for (wchar_t wide : text) {
    auto code = static_cast<char32_t>(wide);
    // Only code points past FFFF take a surrogate pair. A 16-bit wchar_t never gets there, so each
    // counts as one, as does a value above 10FFFF.
    length += (code >= 0x10000 && code <= 0x10FFFF) ? 2 : 1;
  }
  return length;
}

std::u16string FromUtf16LeBytes(const void* bytes, std::size_t byte_count) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  std::u16string units(byte_count / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  }
  return units;
}

void AppendUtf16LeBytes(std::u16string_view units, std::string& out) {
  for (char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
}

std::wstring WideFromUtf16LeBytes(const void* bytes, std::size_t byte_count) {
  std::wstring out;
  out.reserve(byte_count / 2);
  DecodeUtf16Le(bytes, byte_count, [&out](wchar_t c) { out.push_back(c); });
  return out;
}

// Writes at most byte_count / 2 characters, which `out` must have room for.
std::size_t WriteWideFromUtf16LeBytes(const void* bytes, std::size_t byte_count, wchar_t* out) {
  std::size_t written = 0;
  DecodeUtf16Le(bytes, byte_count, [&](wchar_t c) { out[written++] = c; });
  return written;
}

}  // namespace orvanta::text
