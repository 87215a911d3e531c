/*
 * Turns a value's type and raw bytes into text for the screen. DataProblem and FormatData apply
 * the same size tests, an even count for texts and four bytes for a REG_DWORD, so data that the
 * first complains of is shown by the second as hex. A change to one needs the same change in the
 * other.
 */
#include "tools/orvreg/value_format.h"

#include <cstdio>

#include "platform/text/utf16.h"
#include "platform/text/utf8.h"

namespace orvreg {
namespace {

std::string HexBytes(const std::vector<BYTE>& data) {
  std::string out;
  char pair[3];
  for (BYTE b : data) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
  return out;
}

std::u16string Units(const std::vector<BYTE>& data) {
  return orvanta::text::FromUtf16LeBytes(data.data(), data.size());
}

std::string Utf8(std::u16string_view units) {
  return orvanta::text::ToUtf8(orvanta::text::ToWide(units));
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace

// A type without a case here is shown by its number in hex: 11 gives REG_0xB.
std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    default:
      return "REG_0x" + [type] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(type));
        return std::string(hex);
      }();
  }
}

// Empty data is a valid text, as zero is even, but not a valid REG_DWORD.
std::string DataProblem(DWORD type, const std::vector<BYTE>& data) {
  std::string size = std::to_string(data.size()) + (data.size() == 1 ? " byte" : " bytes");
  if (IsText(type) && data.size() % 2 != 0) return "a text of " + size + ", an odd number";
  if (type == REG_DWORD && data.size() != 4) return "a REG_DWORD of " + size + ", not 4";
  return std::string();
}

std::vector<std::string> FormatData(DWORD type, const std::vector<BYTE>& data) {
  if (IsText(type) && data.size() % 2 == 0) {
    std::u16string units = Units(data);
    if (type != REG_MULTI_SZ) {
      // Without a zero character find gives npos, and substr then keeps the whole text.
      return {Utf8(std::u16string_view(units).substr(0, units.find(u'\0')))};
    }
    std::vector<std::string> lines;
    std::u16string_view rest = units;
    // An empty entry ends the list: a, 0, b, 0, 0 gives two lines. A last text without its zero is
    // still shown.
    while (!rest.empty() && rest.front() != u'\0') {
      std::size_t end = rest.find(u'\0');
      lines.push_back(Utf8(rest.substr(0, end)));
      rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    }
    return lines;
  }
  if (type == REG_DWORD && data.size() == 4) {
    // The top byte is widened before the shift, since 0x80 << 24 does not fit a signed int. Bytes
    // 01 00 00 80 give 0x80000001.
    DWORD value = static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                  (static_cast<DWORD>(data[3]) << 24);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(value));
    return {hex};
  }
  return {HexBytes(data)};
}

}  // namespace orvreg
