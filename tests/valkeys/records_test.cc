// The validation records and the range pairs: their defaults, copies and assignments, and the
// shape of the value-key classes that callers rely on.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "orvanta/valkeys.h"
#include "tests/valkeys/valkey_test.h"

namespace orvanta::testing {
namespace {

// The two double range keys are distinct types: neither derives from or converts to the other.
static_assert(!std::is_base_of_v<CDoubleRangeValKey, KE_DoubleRangeValKey>);
static_assert(!std::is_base_of_v<KE_DoubleRangeValKey, CDoubleRangeValKey>);
// Pointers are checked as well as bases, so code written for one class cannot be handed the other.
static_assert(!std::is_convertible_v<KE_DoubleRangeValKey*, CDoubleRangeValKey*>);
static_assert(!std::is_convertible_v<CDoubleRangeValKey*, KE_DoubleRangeValKey*>);
static_assert(!std::is_convertible_v<KE_DoubleRangeValidation*, DoubleRangeValidation*>);
// The records are kept apart like the keys: values pass between them field by field or through the
// store, not by assignment.
static_assert(!std::is_assignable_v<DoubleRangeValidation&, const KE_DoubleRangeValidation&>);

// Every value key is a CKRegKey and can be saved through it.
static_assert(std::is_base_of_v<CKRegKey, CIntValKey> && std::is_base_of_v<CKRegKey, CListValKey>);
static_assert(std::is_base_of_v<CKRegKey, CIntRangeValKey> &&
              std::is_base_of_v<CKRegKey, KE_DoubleRangeValKey>);

// Keys and records that hold arrays are copied by assignment only.
static_assert(std::is_copy_constructible_v<CIntValKey> &&
              std::is_copy_constructible_v<CDoubleValKey> &&
              std::is_copy_constructible_v<CStringValKey>);
// These keys must be default constructed and then assigned, as the next assertion allows. Passing
// or returning a named one by value does not compile.
static_assert(!std::is_copy_constructible_v<CListValKey> &&
              !std::is_copy_constructible_v<CIntRangeValKey> &&
              !std::is_copy_constructible_v<CDoubleRangeValKey> &&
              !std::is_copy_constructible_v<KE_DoubleRangeValKey>);
static_assert(std::is_copy_assignable_v<CListValKey> &&
              std::is_copy_assignable_v<KE_DoubleRangeValKey>);
static_assert(!std::is_copy_constructible_v<ListValidation> &&
              !std::is_copy_constructible_v<IntRangeValidation> &&
              !std::is_copy_constructible_v<KE_DoubleRangeValidation>);
static_assert(std::is_copy_constructible_v<StringValidation>);
static_assert(std::is_default_constructible_v<CStringValKey>);

// Gives the 64 bits of a double, so limits are compared bit for bit and a failed check prints no
// rounded digits.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(RecordsTest, ScalarRecordsHoldTheirDefaultsFieldByField) {
  IntValidation i;
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negation would
  // not be an int constant.
  EXPECT_EQ(i.Minimum, -2147483647 - 1);
  EXPECT_EQ(i.Maximum, 2147483647);
  EXPECT_EQ(i.Default, 0);
  EXPECT_EQ(i.MaxLength, 11);
  EXPECT_EQ(i.Interval, 1);

  DoubleValidation d;
  // The lowest finite double is the largest one with the sign bit set, so the two patterns differ
  // only in their first hexadecimal digit, F against 7.
  EXPECT_EQ(Bits(d.Minimum), 0xFFEFFFFFFFFFFFFFu);
  EXPECT_EQ(Bits(d.Maximum), 0x7FEFFFFFFFFFFFFFu);
  EXPECT_EQ(d.Default, 0.0);
  EXPECT_EQ(d.MaxLength, 9);
  EXPECT_EQ(d.Precision, 2);

  StringValidation s;
  EXPECT_EQ(s.MaxLength, 50);
  EXPECT_TRUE(s.Default.IsEmpty());

  ListValidation l;
  EXPECT_EQ(l.List.GetSize(), 0);
  EXPECT_EQ(l.MaxLength, 50);
  EXPECT_TRUE(l.Default.IsEmpty());
}

TEST(RecordsTest, RangeRecordsHoldTheirDefaultsFieldByField) {
  IntRangeValidation i;
  EXPECT_EQ(i.Min, -2147483647 - 1);
  EXPECT_EQ(i.Max, 2147483647);
  EXPECT_EQ(i.Ranges.Pairs.GetSize(), 0);
  EXPECT_EQ(PairsOf(i.Ranges), std::vector<PairValues<int>>{});
  EXPECT_EQ(i.MaxLength, 11);
  EXPECT_EQ(i.Interval, 1);
  EXPECT_EQ(i.MaxPairs, 1);
  EXPECT_EQ(i.PairsOK, 1);

  // Generic, because the two double range records are unrelated types that must nevertheless start
  // out with equal values.
  auto check_double = [](const auto& r) {
    EXPECT_EQ(Bits(r.Min), 0xFFEFFFFFFFFFFFFFu);
    EXPECT_EQ(Bits(r.Max), 0x7FEFFFFFFFFFFFFFu);
    EXPECT_EQ(r.Ranges.Pairs.GetSize(), 0);
    EXPECT_EQ(r.Ranges.Pair.First, 0.0);
    EXPECT_EQ(r.Ranges.Pair.Second, 0.0);
    EXPECT_EQ(r.MaxLength, 9);
    EXPECT_EQ(r.Precision, 2);
    EXPECT_EQ(r.MaxPairs, 1);
    EXPECT_EQ(r.PairsOK, 1);
  };
  check_double(DoubleRangeValidation());
  check_double(KE_DoubleRangeValidation());
}

TEST(RecordsTest, PairsAreZeroOrBuiltFromTwoValuesAndCopiedWhole) {
  KE_Pair<int> zero;
  EXPECT_EQ((PairValues<int>{zero.First, zero.Second, zero.Extra1, zero.Extra2}),
            (PairValues<int>{0, 0, 0, 0}));
  // The two-value constructor sets First and Second and leaves both extras 0.
  KE_Pair<int> built(100, 200);
  EXPECT_EQ((PairValues<int>{built.First, built.Second, built.Extra1, built.Extra2}),
            (PairValues<int>{100, 200, 0, 0}));

  KE_Pair<double> source(0.5, 1.5);
  // Extras other than 0 make a copy that carried only First and Second fail.
  source.Extra1 = 3;
  source.Extra2 = -4;
  KE_Pair<double> copy(source);
  KE_Pair<double> assigned;
  assigned = source;
  for (const KE_Pair<double>& p : {copy, assigned}) {
    EXPECT_EQ((PairValues<double>{p.First, p.Second, p.Extra1, p.Extra2}),
              (PairValues<double>{0.5, 1.5, 3, -4}));
  }
  // Self-assignment goes through a reference. An assignment that cleared its target before reading
  // the source would lose the values here.
  KE_Pair<double>& self = assigned;
  assigned = self;
  EXPECT_EQ((PairValues<double>{assigned.First, assigned.Second, assigned.Extra1, assigned.Extra2}),
            (PairValues<double>{0.5, 1.5, 3, -4}));
}

// Runs one set of assignment checks on any of the range records. The number type T comes from the
// record's own Min, so the same body serves int and double pairs.
template <class Record>
void ExpectRangeAssignmentCopiesLimitsAndExactlyTheSourcePairs() {
  using T = decltype(Record().Min);
  Record source;
  source.Min = -3;
  source.Max = 30;
  source.MaxLength = 4;
  source.MaxPairs = 2;
  source.PairsOK = 0;
  // The integer record has an Interval where the double ones have a Precision. The test is made at
  // compile time, and the branch naming the field that the record lacks is discarded.
  if constexpr (requires { source.Interval; }) {
    source.Interval = 5;
  } else {
    source.Precision = 5;
  }
  // Whole numbers suit both number types, and the differing extras show that pairs are copied with
  // all four fields.
  const std::vector<PairValues<T>> three = {{1, 2, 7, 8}, {3, 4, 0, 9}, {-5, -6, 1, 0}};
  SetPairs(source.Ranges, three);
  source.Ranges.Pair = KE_Pair<T>(11, 12);

  Record target;
  // The target starts with five pairs against the source's three, so an assignment that only
  // overwrote the first three would leave a tail of two.
  SetPairs(target.Ranges, {{9, 9, 9, 9}, {8, 8, 8, 8}, {7, 7, 7, 7}, {6, 6, 6, 6}, {5, 5, 5, 5}});
  target.Ranges.Pair = KE_Pair<T>(21, 22);
  // Binding the result to a reference lets the address check prove that the assignment returns the
  // target itself, not a copy.
  Record& result = (target = source);

  EXPECT_EQ(&result, &target);
  EXPECT_EQ(target.Min, -3);
  EXPECT_EQ(target.Max, 30);
  EXPECT_EQ(target.MaxLength, 4);
  EXPECT_EQ(target.MaxPairs, 2);
  EXPECT_EQ(target.PairsOK, 0);
  if constexpr (requires { target.Interval; }) {
    EXPECT_EQ(target.Interval, 5);
  } else {
    EXPECT_EQ(target.Precision, 5);
  }
  EXPECT_EQ(PairsOf(target.Ranges), three);
  // The single pair is not part of the copy.
  EXPECT_EQ(target.Ranges.Pair.First, 21);
  EXPECT_EQ(target.Ranges.Pair.Second, 22);

  Record& self = target;
  // The three pairs must survive although source and target are the same array; emptying the
  // target first would lose them.
  target = self;
  EXPECT_EQ(PairsOf(target.Ranges), three);
  EXPECT_EQ(target.Min, -3);

  Record empty;
  // In memory an empty source empties the target. Saving is different: a range key with no pairs
  // leaves the stored list as it was.
  target = empty;
  EXPECT_EQ(PairsOf(target.Ranges), std::vector<PairValues<T>>{});
}

TEST(RecordsTest, RangeAssignmentCopiesLimitsAndExactlyTheSourcePairs) {
  ExpectRangeAssignmentCopiesLimitsAndExactlyTheSourcePairs<IntRangeValidation>();
  ExpectRangeAssignmentCopiesLimitsAndExactlyTheSourcePairs<DoubleRangeValidation>();
  ExpectRangeAssignmentCopiesLimitsAndExactlyTheSourcePairs<KE_DoubleRangeValidation>();
}

TEST(RecordsTest, ListAssignmentCopiesTheTextsAndAnEmptyListEmptiesTheTarget) {
  ListValidation source;
  source.MaxLength = 7;
  source.Default = L"b";
  source.List.Add(L"a");
  source.List.Add(L"b");
  ListValidation target;
  // Three texts in the target against two in the source, so a leftover "z" would show.
  Fill(target.List, {L"x", L"y", L"z"});
  ListValidation& result = (target = source);
  EXPECT_EQ(&result, &target);
  EXPECT_EQ(Strings(target.List), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(target.MaxLength, 7);
  EXPECT_EQ(target.Default, L"b");

  ListValidation& self = target;
  target = self;
  EXPECT_EQ(Strings(target.List), (std::vector<std::wstring>{L"a", L"b"}));

  // Assigning a fresh record works as a reset: the list goes, MaxLength returns from 7 to 50 and
  // the default text is empty again.
  target = ListValidation();
  EXPECT_EQ(Strings(target.List), std::vector<std::wstring>{});
  EXPECT_EQ(target.MaxLength, 50);
  EXPECT_TRUE(target.Default.IsEmpty());
}

TEST(RecordsTest, ScalarRecordsCopyAndAssignFieldByField) {
  IntValidation i;
  // Five different numbers, so two fields swapped in a copy would be noticed.
  i.Minimum = 1;
  i.Maximum = 2;
  i.Default = 3;
  i.MaxLength = 4;
  i.Interval = 5;
  IntValidation i_copy(i);
  IntValidation i_assigned;
  i_assigned = i;
  for (const IntValidation& r : {i_copy, i_assigned}) {
    EXPECT_EQ(std::vector<int>({r.Minimum, r.Maximum, r.Default, r.MaxLength, r.Interval}),
              std::vector<int>({1, 2, 3, 4, 5}));
  }

  StringValidation s;
  s.MaxLength = 3;
  s.Default = L"abc";
  StringValidation s_copy(s);
  StringValidation s_assigned;
  s_assigned = s;
  // Changed after both copies were made: copies that still followed the source's text would now
  // read "changed".
  s.Default = L"changed";
  for (const StringValidation& r : {s_copy, s_assigned}) {
    EXPECT_EQ(r.MaxLength, 3);
    EXPECT_EQ(r.Default, L"abc");
  }
  StringValidation& self = s_assigned;
  s_assigned = self;
  EXPECT_EQ(s_assigned.Default, L"abc");

  DoubleValidation d;
  d.Default = 2.5;
  d.Precision = 4;
  DoubleValidation d_copy(d);
  EXPECT_EQ(d_copy.Default, 2.5);
  EXPECT_EQ(d_copy.Precision, 4);
  // Copying in memory keeps the limit to the last bit, unlike a trip through the store, which
  // rounds it to six digits.
  EXPECT_EQ(Bits(d_copy.Minimum), Bits(std::numeric_limits<double>::lowest()));
}

}  // namespace
}  // namespace orvanta::testing
