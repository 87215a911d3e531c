// The narrow conversion: wide text into the process's multibyte code set.
//
// On Windows it is WideCharToMultiByte with the process's ANSI code page (CP_ACP), and a
// character the code page lacks becomes the code page's default character (narrow_windows.cc).
// On Linux it stands in for that: the code set is that of the current C locale (LC_CTYPE; in the
// "C" locale, ASCII), and a character the code set lacks becomes '?' (narrow.cc).
#ifndef ORVANTA_PLATFORM_TEXT_NARROW_H_
#define ORVANTA_PLATFORM_TEXT_NARROW_H_

#include <cstddef>
#include <string_view>

namespace orvanta::text {

// Converts `text` followed by a terminating zero into `out`, which holds `capacity` bytes.
// Returns the number of bytes written, terminator included, or 0 when they do not all fit; on 0
// the contents of `out` are unspecified.
std::size_t WideToNarrow(std::wstring_view text, char* out, std::size_t capacity);

}  // namespace orvanta::text

#endif  // ORVANTA_PLATFORM_TEXT_NARROW_H_
