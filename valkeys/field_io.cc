/*
 * Moves one record field to or from a named registry value, the field's type selecting the
 * overload and so the CKRegKey call; reads drop that call's result, writes return it.
 */
#include "valkeys/field_io.h"

#include "valkeys/number_text.h"

namespace orvanta::valkeys {

void ReadField(CKRegKey& key, const wchar_t* name, int& field) { key.ReadInt(name, &field); }

void ReadField(CKRegKey& key, const wchar_t* name, double& field) { key.ReadDouble(name, &field); }

void ReadField(CKRegKey& key, const wchar_t* name, CString& field) { key.ReadStr(name, field); }

void ReadField(CKRegKey& key, const wchar_t* name, DecimalText field) {
  CString text;  // stays empty, and so reads as 0, when the value is missing
  key.ReadStr(name, text);
  // The wrapper is passed by value but holds a reference, so this sets the caller's own int.
  field.field = ParseDecimal(text);
}

int WriteField(CKRegKey& key, const wchar_t* name, const int& field) {
  return key.WriteInt(name, field);
}

int WriteField(CKRegKey& key, const wchar_t* name, const double& field) {
  return key.WriteDouble(name, field);
}

int WriteField(CKRegKey& key, const wchar_t* name, const CString& field) {
  return key.WriteStr(name, field);
}

// Stored just as a plain int is; only the reading differs.
int WriteField(CKRegKey& key, const wchar_t* name, DecimalText field) {
  return key.WriteInt(name, field.field);
}

}  // namespace orvanta::valkeys
