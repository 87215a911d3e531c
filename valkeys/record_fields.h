// Which fields of each record are stored, under which value names, in the order in which Load and
// Save treat them. This table is the stored format that other programs read: the scalar records
// say "Minimum", "Maximum" and "Max Length", the range records "Min", "Max" and "MaxLength".
// A range record's pairs are stored apart from these fields (see range_list.h).
#ifndef ORVANTA_VALKEYS_RECORD_FIELDS_H_
#define ORVANTA_VALKEYS_RECORD_FIELDS_H_

#include <concepts>

#include "orvanta/valkeys.h"
#include "valkeys/field_io.h"

namespace orvanta::valkeys {

// Calls visit(value name, field) for each stored field in turn.

template <class Visit>
void ForEachField(IntValidation& record, Visit&& visit) {
  visit(L"Minimum", record.Minimum);
  visit(L"Maximum", record.Maximum);
  visit(L"Default", record.Default);
  visit(L"Max Length", record.MaxLength);
  visit(L"Interval", record.Interval);
}

template <class Visit>
void ForEachField(DoubleValidation& record, Visit&& visit) {
  visit(L"Minimum", record.Minimum);
  visit(L"Maximum", record.Maximum);
  visit(L"Default", record.Default);
  visit(L"Max Length", record.MaxLength);
  visit(L"Precision", record.Precision);
}

template <class Visit>
void ForEachField(StringValidation& record, Visit&& visit) {
  visit(L"Default", record.Default);
  visit(L"Max Length", DecimalText{record.MaxLength});
}

// The limits of a range record.
template <class Visit>
void ForEachField(IntRangeValidation& record, Visit&& visit) {
  visit(L"Min", record.Min);
  visit(L"Max", record.Max);
  visit(L"MaxLength", record.MaxLength);
  visit(L"Interval", record.Interval);
  visit(L"MaxPairs", record.MaxPairs);
  visit(L"Pairs OK", record.PairsOK);
}

template <class Record>
concept DoubleRangeRecord =
    std::same_as<Record, DoubleRangeValidation> || std::same_as<Record, KE_DoubleRangeValidation>;

template <DoubleRangeRecord Record, class Visit>
void ForEachField(Record& record, Visit&& visit) {
  visit(L"Min", record.Min);
  visit(L"Max", record.Max);
  visit(L"MaxLength", record.MaxLength);
  visit(L"Precision", record.Precision);
  visit(L"MaxPairs", record.MaxPairs);
  visit(L"Pairs OK", record.PairsOK);
}

}  // namespace orvanta::valkeys

#endif  // ORVANTA_VALKEYS_RECORD_FIELDS_H_
