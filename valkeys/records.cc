// The scalar and list records: their defaults are in the header, their copies field by field.
#include "orvanta/valkeys.h"

IntValidation::IntValidation() = default;
IntValidation::IntValidation(const IntValidation& other) = default;
// Defaulted, so a field added to the record is copied without any change here.
IntValidation& IntValidation::operator=(const IntValidation& other) = default;

DoubleValidation::DoubleValidation() = default;
DoubleValidation::DoubleValidation(const DoubleValidation& other) = default;
DoubleValidation& DoubleValidation::operator=(const DoubleValidation& other) = default;

StringValidation::StringValidation() = default;
StringValidation::StringValidation(const StringValidation& other) = default;
StringValidation& StringValidation::operator=(const StringValidation& other) = default;
StringValidation::~StringValidation() = default;

ListValidation::ListValidation() = default;
ListValidation::~ListValidation() = default;

// Written out by hand, so a field added to ListValidation must be added here too, or assignment
// leaves the target's old value in it.
ListValidation& ListValidation::operator=(const ListValidation& other) {
  MaxLength = other.MaxLength;
  Default = other.Default;
  // Sizing comes first because the loop assigns by index; three entries over five also drops the
  // target's last two.
  List.SetSize(other.List.GetSize());
  for (INT_PTR i = 0; i < other.List.GetSize(); ++i) List[i] = other.List[i];
  return *this;
}
