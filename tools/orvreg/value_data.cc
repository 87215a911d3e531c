/*
 * Builds value data byte by byte, low byte first, so that the result does not depend on the
 * machine's byte order or the width of wchar_t, and reads hex digits into a number.
 */
#include "tools/orvreg/value_data.h"

#include <string>

#include "platform/text/utf16.h"

namespace orvreg {
namespace {

void AppendText(std::wstring_view text, Bytes* out) {
  std::string bytes;
  orvanta::text::AppendUtf16LeBytes(orvanta::text::ToUtf16(text), bytes);
  out->insert(out->end(), bytes.begin(), bytes.end());
  // Two zero bytes make one UTF-16 zero character.
  out->push_back(0);
  out->push_back(0);
}

}  // namespace

Bytes TextData(std::wstring_view text) {
  Bytes out;
  AppendText(text, &out);
  return out;
}

Bytes ListData(const std::vector<std::wstring>& texts) {
  Bytes out;
  for (const std::wstring& text : texts) AppendText(text, &out);
  // The list a, b gives 61 00 00 00 62 00 00 00 00 00; an empty list is this last zero alone.
  out.push_back(0);
  out.push_back(0);
  return out;
}

Bytes DwordData(std::uint32_t value) {
  return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 24)};
}

bool ParseHex32(std::wstring_view digits, std::uint32_t* value) {
  // Eight digits of four bits fill the 32 bits exactly, so the shift below loses nothing. `*value`
  // is written only on success.
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t result = 0;
  for (wchar_t c : digits) {
    std::uint32_t digit;
    if (c >= L'0' && c <= L'9') {
      digit = static_cast<std::uint32_t>(c - L'0');
    } else if (c >= L'a' && c <= L'f') {
      digit = static_cast<std::uint32_t>(c - L'a' + 10);
    } else if (c >= L'A' && c <= L'F') {
      digit = static_cast<std::uint32_t>(c - L'A' + 10);
    } else {
      return false;
    }
    result = result << 4 | digit;
  }
  *value = result;
  return true;
}

}  // namespace orvreg
