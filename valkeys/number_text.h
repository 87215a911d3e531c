// The text forms of the numbers in a range list, and the decimal reading that the list and a
// string key's "Max Length" share.
#ifndef ORVANTA_VALKEYS_NUMBER_TEXT_H_
#define ORVANTA_VALKEYS_NUMBER_TEXT_H_

#include "orvanta/afx.h"

namespace orvanta::valkeys {

// As wcstol with base 10, clamped to 32 bits: leading white space and a sign allowed, digits up
// to the first other character, 0 without digits. Unlike ReadInt, "0x10" is 0 and "010" is 10.
int ParseDecimal(const wchar_t* text);

// A number of a range list from its string: ParseDecimal for an int, wcstod for a double.
void ParseListNumber(const wchar_t* text, int& number);
void ParseListNumber(const wchar_t* text, double& number);

// The string of a number in a range list: "%d", or "%g" with a three-digit exponent, the forms
// WriteInt and WriteDouble store.
CString ListNumberText(int number);
CString ListNumberText(double number);

}  // namespace orvanta::valkeys

#endif  // ORVANTA_VALKEYS_NUMBER_TEXT_H_
