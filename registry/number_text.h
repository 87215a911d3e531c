// Numbers as the store keeps them: text in the forms of the C library's "%d" and "%g".
#ifndef ORVANTA_REGISTRY_NUMBER_TEXT_H_
#define ORVANTA_REGISTRY_NUMBER_TEXT_H_

#include <string>

namespace orvanta::registry {

std::wstring FormatInt(int value);

// "%g", with the exponent written in at least three digits ("8e+006"), the form that stored data
// holds.
std::wstring FormatDouble(double value);

// As wcstol with base 0, clamped to the 32-bit range; 0 for a text without a number.
int ParseInt(const wchar_t* text);

// As wcstod in the current locale; 0.0 for a text without a number.
double ParseDouble(const wchar_t* text);

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_NUMBER_TEXT_H_
