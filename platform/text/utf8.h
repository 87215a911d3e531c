// UTF-8 for the tool's input and output, independent of the process locale.
#ifndef ORVANTA_PLATFORM_TEXT_UTF8_H_
#define ORVANTA_PLATFORM_TEXT_UTF8_H_

#include <string>
#include <string_view>

namespace orvanta::text {

// A wchar_t that is no valid code point (a lone surrogate, above U+10FFFF) becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

// Malformed UTF-8 bytes become U+FFFD, one for each byte that starts no valid sequence.
std::wstring FromUtf8(std::string_view bytes);

// Whether `bytes` is valid UTF-8 throughout (so that FromUtf8 replaces nothing).
bool IsValidUtf8(std::string_view bytes);

}  // namespace orvanta::text

#endif  // ORVANTA_PLATFORM_TEXT_UTF8_H_
