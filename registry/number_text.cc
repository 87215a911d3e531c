/*
 * Formats and parses through the C library, so the decimal point of doubles follows the current
 * locale. ParseDouble reads the wide text directly, while mywcstod goes through a multibyte copy
 * in a fixed buffer.
 */
#include "registry/number_text.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

#include "orvanta/regkey.h"

namespace orvanta::registry {

std::wstring FormatInt(int value) {
  wchar_t text[16];
  int length = std::swprintf(text, 16, L"%d", value);
  return std::wstring(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring FormatDouble(double value) {
  wchar_t text[64];
  int length = std::swprintf(text, 64, L"%g", value);
  if (length <= 0) return std::wstring();
  std::wstring out(text, static_cast<std::size_t>(length));
  std::size_t e = out.find_first_of(L"eE");
  if (e == std::wstring::npos || e + 1 >= out.size()) return out;
  std::size_t digits = e + 2;  // past the exponent's sign
  std::size_t count = out.size() - digits;
  // "8e+06" has two exponent digits and gains one zero; "1e+100" already has three and stays.
  if (count < 3) out.insert(digits, 3 - count, L'0');
  return out;
}

int ParseInt(const wchar_t* text) {
  long value = std::wcstol(text, nullptr, 0);
  // These tests matter where long is 64 bits; where it is 32, wcstol itself stops at the limits.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double ParseDouble(const wchar_t* text) { return std::wcstod(text, nullptr); }

}  // namespace orvanta::registry

double mywcstod(const wchar_t* text) {
  if (text == nullptr) return 0.0;
  char narrow[512];
  std::mbstate_t state{};
  const wchar_t* source = text;
  std::size_t length = std::wcsrtombs(narrow, &source, sizeof narrow - 1, &state);
  // A character the code set cannot represent ends the conversion there.
  if (length == static_cast<std::size_t>(-1)) {
    // The failed call leaves the state unspecified, so the text is converted again from its start,
    // one character at a time, to keep the part before the failure.
    state = std::mbstate_t{};
    length = 0;
    char piece[MB_LEN_MAX];
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
      std::size_t n = std::wcrtomb(piece, *p, &state);
      if (n == static_cast<std::size_t>(-1) || length + n > sizeof narrow - 1) break;
      for (std::size_t i = 0; i < n; ++i) narrow[length++] = piece[i];
    }
  }
  // wcsrtombs writes no terminator when it fills its limit of 511 bytes; the last byte is kept
  // free for this one.
  narrow[length] = '\0';
  return std::strtod(narrow, nullptr);
}
