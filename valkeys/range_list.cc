#include "valkeys/range_list.h"

#include "valkeys/number_text.h"

namespace orvanta::valkeys {
namespace {

constexpr wchar_t kCountName[] = L"Array Size";
constexpr wchar_t kListName[] = L"Ranges";

}  // namespace

template <class T>
void LoadPairs(CKRegKey& record_key, KE_RngStruct<T>& ranges) {
  int count = 0;
  if (!record_key.ReadInt(kCountName, &count)) return;
  CStringArray strings;  // stays empty when "Ranges" is missing
  record_key.ReadMultiStr(kListName, strings);
  // The array itself refuses a negative size; a huge one would only fail in the allocation.
  if (count > kMaxStoredPairs) AfxThrowInvalidArgException();
  ranges.Pairs.SetSize(count);
  for (INT_PTR i = 0; i < strings.GetSize(); i += 2) {
    T first = 0;
    ParseListNumber(strings[i], first);
    if (i + 1 == strings.GetSize()) AfxThrowInvalidArgException();  // a string without a partner
    T second = 0;
    ParseListNumber(strings[i + 1], second);
    if (i / 2 >= count) AfxThrowInvalidArgException();  // more pairs than the count says
    ranges.Pairs[i / 2] = KE_Pair<T>(first, second);
  }
}

template <class T>
bool AddPairs(const KE_RngStruct<T>& ranges, registry::ValueWrites& writes) {
  const INT_PTR count = ranges.Pairs.GetSize();
  if (count == 0) return true;
  // A count beyond the limit would be stored but refused by every later Load, which would lose
  // the setting for good: the earlier pairs stay, and the caller hears that the list was not saved.
  if (count > kMaxStoredPairs) return false;
  writes.Int(kCountName, static_cast<int>(count));
  CStringArray strings;
  strings.SetSize(2 * count);
  for (INT_PTR i = 0; i < count; ++i) {
    strings[2 * i] = ListNumberText(ranges.Pairs[i].First);
    strings[2 * i + 1] = ListNumberText(ranges.Pairs[i].Second);
  }
  writes.MultiStr(kListName, strings);
  return true;
}

template void LoadPairs<int>(CKRegKey&, KE_RngStruct<int>&);
template void LoadPairs<double>(CKRegKey&, KE_RngStruct<double>&);
template bool AddPairs<int>(const KE_RngStruct<int>&, registry::ValueWrites&);
template bool AddPairs<double>(const KE_RngStruct<double>&, registry::ValueWrites&);

}  // namespace orvanta::valkeys
