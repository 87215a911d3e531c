/*
 * Copies UTF-8 text byte by byte, putting visible escapes in place of control characters and
 * leaving other characters as they are.
 */
#include "tools/orvreg/printable.h"

#include <cstdio>

#include "platform/text/utf8.h"

namespace orvreg {

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      out += '^';
      // Flipping bit 0x40 gives the caret's partner: 0x0A becomes J, 0x1B becomes [ and 0x7F
      // becomes ?.
      out += static_cast<char>(byte ^ 0x40);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // A C1 control, which some terminals act on as they do on ESC sequences.
      char escape[8];
      // The second byte equals the code point.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[++i]));
      out += escape;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string Shown(std::wstring_view text) { return Printable(orvanta::text::ToUtf8(text)); }

}  // namespace orvreg
