// The three range records. They differ only in their value type and in Interval or Precision, so
// one assignment serves them all.
#include "orvanta/valkeys.h"

namespace {

template <class Record>
Record& AssignRange(Record& target, const Record& source) {
  target.Min = source.Min;
  target.Max = source.Max;
  target.MaxLength = source.MaxLength;
  if constexpr (requires { source.Interval; }) {
    target.Interval = source.Interval;
  } else {
    target.Precision = source.Precision;
  }
  target.MaxPairs = source.MaxPairs;
  target.PairsOK = source.PairsOK;
  // Every pair is copied whole, Extra1 and Extra2 included; the single Pair is left alone.
  auto& pairs = target.Ranges.Pairs;
  const auto& from = source.Ranges.Pairs;
  pairs.SetSize(from.GetSize());
  for (INT_PTR i = 0; i < from.GetSize(); ++i) pairs[i] = from[i];
  return target;
}

}  // namespace

IntRangeValidation::IntRangeValidation() = default;
IntRangeValidation::~IntRangeValidation() = default;
IntRangeValidation& IntRangeValidation::operator=(const IntRangeValidation& other) {
  return AssignRange(*this, other);
}

DoubleRangeValidation::DoubleRangeValidation() = default;
DoubleRangeValidation::~DoubleRangeValidation() = default;
DoubleRangeValidation& DoubleRangeValidation::operator=(const DoubleRangeValidation& other) {
  return AssignRange(*this, other);
}

KE_DoubleRangeValidation::KE_DoubleRangeValidation() = default;
KE_DoubleRangeValidation::~KE_DoubleRangeValidation() = default;
KE_DoubleRangeValidation& KE_DoubleRangeValidation::operator=(
    const KE_DoubleRangeValidation& other) {
  return AssignRange(*this, other);
}
