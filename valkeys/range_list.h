// The pairs of a range record in its record key: "Array Size" (the count) and "Ranges" (two
// strings per pair, First then Second).
#ifndef ORVANTA_VALKEYS_RANGE_LIST_H_
#define ORVANTA_VALKEYS_RANGE_LIST_H_

#include "orvanta/regkey.h"
#include "orvanta/valkeys.h"
#include "registry/value_writes.h"

namespace orvanta::valkeys {

// Without "Array Size", leaves the pairs alone and does not read "Ranges". Otherwise sizes the
// pairs to the count and assigns them from "Ranges" in order. Throws through
// AfxThrowInvalidArgException for a count below 0 or above kMaxStoredPairs, an odd number of
// strings (after reading the last) and more pairs than the count (after reading the surplus one);
// pairs assigned by then keep their values.
template <class T>
void LoadPairs(CKRegKey& record_key, KE_RngStruct<T>& ranges);

// With at least one pair and no more than kMaxStoredPairs, adds "Array Size" and "Ranges" to the
// writes of the record key. Otherwise adds nothing, so what was stored before stays; false when
// there are too many.
template <class T>
bool AddPairs(const KE_RngStruct<T>& ranges, registry::ValueWrites& writes);

extern template void LoadPairs<int>(CKRegKey&, KE_RngStruct<int>&);
extern template void LoadPairs<double>(CKRegKey&, KE_RngStruct<double>&);
extern template bool AddPairs<int>(const KE_RngStruct<int>&, registry::ValueWrites&);
extern template bool AddPairs<double>(const KE_RngStruct<double>&, registry::ValueWrites&);

}  // namespace orvanta::valkeys

#endif  // ORVANTA_VALKEYS_RANGE_LIST_H_
