// Moving one field of a record between memory and one value of its record key, chosen by the
// field's type: integers and doubles as their "%d" and "%g" texts, texts as they are.
#ifndef ORVANTA_VALKEYS_FIELD_IO_H_
#define ORVANTA_VALKEYS_FIELD_IO_H_

#include "orvanta/afx.h"
#include "orvanta/regkey.h"
#include "registry/value_writes.h"

namespace orvanta::valkeys {

// An integer kept as text but read back as a decimal number only (see ParseDecimal), and 0 when
// the value is missing: the "Max Length" of a string key.
struct DecimalText {
  int& field;
};

// Reads fill the field, or leave it as it was when the value is missing or not text (DecimalText
// excepted). Adds put the field's value among the writes of its record key.
void ReadField(CKRegKey& key, const wchar_t* name, int& field);
void ReadField(CKRegKey& key, const wchar_t* name, double& field);
void ReadField(CKRegKey& key, const wchar_t* name, CString& field);
void ReadField(CKRegKey& key, const wchar_t* name, DecimalText field);

void AddField(registry::ValueWrites& writes, const wchar_t* name, const int& field);
void AddField(registry::ValueWrites& writes, const wchar_t* name, const double& field);
void AddField(registry::ValueWrites& writes, const wchar_t* name, const CString& field);
void AddField(registry::ValueWrites& writes, const wchar_t* name, DecimalText field);

}  // namespace orvanta::valkeys

#endif  // ORVANTA_VALKEYS_FIELD_IO_H_
