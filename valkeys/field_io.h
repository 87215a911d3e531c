// Moving one field of a record between memory and one value of its record key, chosen by the
// field's type: integers and doubles as their "%d" and "%g" texts, texts as they are.
#ifndef ORVANTA_VALKEYS_FIELD_IO_H_
#define ORVANTA_VALKEYS_FIELD_IO_H_

#include "orvanta/afx.h"
#include "orvanta/regkey.h"

namespace orvanta::valkeys {

// An integer kept as text but read back as a decimal number only (see ParseDecimal), and 0 when
// the value is missing: the "Max Length" of a string key.
struct DecimalText {
  int& field;
};

// Reads fill the field, or leave it as it was when the value is missing or not text (DecimalText
// excepted). Writes return the write's result.
void ReadField(CKRegKey& key, const wchar_t* name, int& field);
void ReadField(CKRegKey& key, const wchar_t* name, double& field);
void ReadField(CKRegKey& key, const wchar_t* name, CString& field);
void ReadField(CKRegKey& key, const wchar_t* name, DecimalText field);

int WriteField(CKRegKey& key, const wchar_t* name, const int& field);
int WriteField(CKRegKey& key, const wchar_t* name, const double& field);
int WriteField(CKRegKey& key, const wchar_t* name, const CString& field);
int WriteField(CKRegKey& key, const wchar_t* name, DecimalText field);

}  // namespace orvanta::valkeys

#endif  // ORVANTA_VALKEYS_FIELD_IO_H_
