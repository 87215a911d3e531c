#include "valkeys/number_text.h"

#include <climits>
#include <cwchar>
#include <string>

#include "registry/number_text.h"

namespace orvanta::valkeys {

int ParseDecimal(const wchar_t* text) {
  long value = std::wcstol(text, nullptr, 10);
  // long is wider than the stored 32-bit numbers here; clamp as a 32-bit wcstol would.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ParseListNumber(const wchar_t* text, int& number) { number = ParseDecimal(text); }

void ParseListNumber(const wchar_t* text, double& number) { number = registry::ParseDouble(text); }

CString ListNumberText(int number) { return registry::FormatInt(number).c_str(); }

CString ListNumberText(double number) { return registry::FormatDouble(number).c_str(); }

}  // namespace orvanta::valkeys
