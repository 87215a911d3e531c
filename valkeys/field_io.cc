/*
 * Gives ReadRecord and AddRecord one name to call for each field, with the overload for the
 * field's type forwarding to the matching typed read or queued write.
 */
#include "valkeys/field_io.h"

#include "valkeys/number_text.h"

namespace orvanta::valkeys {

// The result of ReadInt is dropped, so the caller cannot tell a missing value from one that was
// read.
void ReadField(CKRegKey& key, const wchar_t* name, int& field) { key.ReadInt(name, &field); }

void ReadField(CKRegKey& key, const wchar_t* name, double& field) { key.ReadDouble(name, &field); }

void ReadField(CKRegKey& key, const wchar_t* name, CString& field) { key.ReadStr(name, field); }

// Passed by value, yet the assignment reaches the record, because DecimalText holds a reference to
// its int.
void ReadField(CKRegKey& key, const wchar_t* name, DecimalText field) {
  CString text;  // stays empty, and so reads as 0, when the value is missing
  key.ReadStr(name, text);
  field.field = ParseDecimal(text);
}

void AddField(registry::ValueWrites& writes, const wchar_t* name, const int& field) {
  writes.Int(name, field);
}

void AddField(registry::ValueWrites& writes, const wchar_t* name, const double& field) {
  writes.Double(name, field);
}

void AddField(registry::ValueWrites& writes, const wchar_t* name, const CString& field) {
  writes.Str(name, field);
}

void AddField(registry::ValueWrites& writes, const wchar_t* name, DecimalText field) {
  // Stored like a plain int: 10 becomes "10", which ParseDecimal reads back as 10.
  writes.Int(name, field.field);
}

}  // namespace orvanta::valkeys
