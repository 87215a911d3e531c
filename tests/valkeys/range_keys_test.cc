// The range value keys: their limits and pair lists in the record key, the list's text forms,
// the malformed lists that raise the array's invalid-argument exception, and the two double range
// classes sharing one stored form.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvanta/valkeys.h"
#include "platform/store/hooks/testing.h"
#include "tests/valkeys/valkey_test.h"

namespace orvanta::testing {
namespace {

using store::Operation;
using Texts = std::map<std::wstring, std::wstring>;
using IntPairs = std::vector<PairValues<int>>;
using DoublePairs = std::vector<PairValues<double>>;

class RangeKeysTest : public ValKeyTest {
 protected:
  // Loads through `key`, reporting whether the array's invalid-argument exception came out.
  template <class Key>
  static bool LoadThrows(Key& key, int* result) {
    // The array throws its exception as a pointer, so the handler has to free it with Delete. In
    // that case `*result` keeps the caller's value, because Load did not return.
    try {
      *result = key.Load();
      return false;
    } catch (CInvalidArgException* e) {
      e->Delete();
      return true;
    }
  }
};

TEST_F(RangeKeysTest, IntegerPairsAreStoredAsCountAndStringsAndLoadBackWithoutTheirExtras) {
  {
    // The 1 creates the own key if it is missing, and the 0 leaves the save-on-destroy flag off,
    // so the explicit Save below is what writes the record.
    CIntRangeValKey key(parent_, kOwnName, kRecordName, 1, 0);
    SetPairs(key.Validation.Ranges, {{100, 200, 5, 6}, {-5, 7, 0, 1}});
    ASSERT_EQ(key.Save(), 1);
  }
  EXPECT_EQ(StoredTexts()[L"Array Size"], L"2");
  // Array Size counts pairs while the list holds two strings for each, so 2 goes with four
  // strings. The third and fourth numbers of a pair (5, 6 and 0, 1) have no place in the list and
  // are lost.
  EXPECT_EQ(StoredList(L"Ranges"), (std::vector<std::wstring>{L"100", L"200", L"-5", L"7"}));
  CIntRangeValKey fresh(parent_, kOwnName, kRecordName, 0, 0);
  EXPECT_EQ(PairsOf(fresh.Validation.Ranges), (IntPairs{{100, 200}, {-5, 7}}));
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(RangeKeysTest, DoublePairsAreStoredInTheGFormAndComeBackRoundedToSixDigits) {
  {
    CDoubleRangeValKey key(parent_, kOwnName, kRecordName, 1, 0);
    // Six significant digits survive: 1234567.0 is written as 1.23457e+006 and read back as
    // 1234570.0. 8000000.0 needs just one digit, but its decimal exponent 6 reaches the precision
    // of six, so the G form switches to 8e+006.
    SetPairs(key.Validation.Ranges, {{0.5, 8000000.0}, {1234567.0, -0.000012345678}});
    ASSERT_EQ(key.Save(), 1);
  }
  EXPECT_EQ(StoredList(L"Ranges"),
            (std::vector<std::wstring>{L"0.5", L"8e+006", L"1.23457e+006", L"-1.23457e-005"}));
  CDoubleRangeValKey fresh(parent_, kOwnName, kRecordName, 0, 0);
  EXPECT_EQ(PairsOf(fresh.Validation.Ranges),
            (DoublePairs{{0.5, 8000000.0}, {1234570.0, -0.0000123457}}));
}

// Neither Save nor Load sorts, merges or clips the pairs, or holds them against Min, Max and
// MaxPairs; a caller that needs ordered or limited pairs has to check them itself.
TEST_F(RangeKeysTest, PairsAreStoredAsTheyAreWhateverTheirOrderAndLimits) {
  struct Case {
    const char* what;
    IntPairs pairs;
  } const cases[] = {
      {"first above second", {{9, 1}}},
      {"overlapping and unsorted", {{50, 80}, {10, 60}, {-3, 20}}},
      {"outside Min and Max", {{-1000, 1000}, {-2147483647 - 1, 2147483647}}},
      {"more than MaxPairs", {{1, 2}, {3, 4}, {5, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The last argument has the record written when `key` is destroyed, so the inner block must
      // end before `fresh` reads it. The cases share one record key, and each list replaces the
      // one before.
      CIntRangeValKey key(parent_, kOwnName, kRecordName, 1, 1);
      key.Validation.Min = 0;
      key.Validation.Max = 100;
      key.Validation.MaxPairs = 1;
      SetPairs(key.Validation.Ranges, c.pairs);
    }
    CIntRangeValKey fresh(parent_, kOwnName, kRecordName, 0, 0);
    EXPECT_EQ(PairsOf(fresh.Validation.Ranges), c.pairs);
    EXPECT_EQ(fresh.Validation.MaxPairs, 1);
    EXPECT_EQ(fresh.Validation.Max, 100);
  }
}

TEST_F(RangeKeysTest, DefaultRecordsSaveTheirSixLimitsAndNoList) {
  struct Case {
    const char* key;
    std::function<void(CKRegKey&)> save_defaults;
    Texts written;
  } const cases[] = {
      {"CIntRangeValKey",
       [](CKRegKey& p) { EXPECT_EQ(CIntRangeValKey(p, kOwnName, kRecordName, 1, 0).Save(), 1); },
       {{L"Min", L"-2147483648"},
        {L"Max", L"2147483647"},
        {L"MaxLength", L"11"},
        {L"Interval", L"1"},
        {L"MaxPairs", L"1"},
        {L"Pairs OK", L"1"}}},
      {"CDoubleRangeValKey",
       [](CKRegKey& p) { EXPECT_EQ(CDoubleRangeValKey(p, kOwnName, kRecordName, 1, 0).Save(), 1); },
       {{L"Min", L"-1.79769e+308"},
        {L"Max", L"1.79769e+308"},
        {L"MaxLength", L"9"},
        {L"Precision", L"2"},
        {L"MaxPairs", L"1"},
        {L"Pairs OK", L"1"}}},
      {"KE_DoubleRangeValKey, on destruction",
       [](CKRegKey& p) { KE_DoubleRangeValKey(p, kOwnName, kRecordName, 1, 1); },
       {{L"Min", L"-1.79769e+308"},
        {L"Max", L"1.79769e+308"},
        {L"MaxLength", L"9"},
        {L"Precision", L"2"},
        {L"MaxPairs", L"1"},
        {L"Pairs OK", L"1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    parent_.Delete(kOwnName);
    c.save_defaults(parent_);
    EXPECT_EQ(StoredTexts(), c.written);
  }
}

TEST_F(RangeKeysTest, SavingNoPairsKeepsTheListStoredEarlier) {
  {
    CIntRangeValKey key(parent_, kOwnName, kRecordName, 1, 0);
    SetPairs(key.Validation.Ranges, {{1, 2}, {3, 4}});
    ASSERT_EQ(key.Save(), 1);
  }
  CIntRangeValKey key(parent_, kOwnName, kRecordName, 0, 0);
  // Save skips Array Size and Ranges when there are no pairs, yet still writes the limits:
  // MaxPairs becomes 5 while the count stays 2. Emptying the list in memory therefore cannot erase
  // the stored one, and the next Load brings both pairs back.
  key.Validation.Ranges.Pairs.RemoveAll();
  key.Validation.MaxPairs = 5;
  EXPECT_EQ(key.Save(), 1);
  EXPECT_EQ(StoredTexts()[L"MaxPairs"], L"5");
  EXPECT_EQ(StoredTexts()[L"Array Size"], L"2");
  EXPECT_EQ(key.Load(), 1);
  EXPECT_EQ(PairsOf(key.Validation.Ranges), (IntPairs{{1, 2}, {3, 4}}));
}

// Load first resizes the pairs to the count and then assigns them from index 0, so what it did
// before an exception stays. Count 1 with four strings yields {1, 2} and throws at the second
// pair; count 2 with three strings throws at the string that lacks a partner. A count below 0 or
// above the limit throws before the resize and leaves the pairs alone, and without a count the
// list is not applied.
TEST_F(RangeKeysTest, LoadSizesThePairsByTheCountAndFillsThemFromTheStrings) {
  struct Case {
    const char* what;
    std::optional<std::wstring> count;                // "Array Size"; none: not stored
    std::optional<std::vector<std::wstring>> ranges;  // "Ranges"; none: not stored
    IntPairs before;
    bool throws;
    IntPairs after;
  } const cases[] = {
      {"count above the strings",
       L"3",
       {{L"1", L"2", L"3", L"4"}},
       {},
       false,
       {{1, 2}, {3, 4}, {0, 0}}},
      {"strings beyond the count", L"1", {{L"1", L"2", L"3", L"4"}}, {}, true, {{1, 2}}},
      {"odd number of strings", L"2", {{L"1", L"2", L"3"}}, {}, true, {{1, 2}, {0, 0}}},
      {"count zero, empty list", L"0", std::vector<std::wstring>{}, {{5, 6}}, false, {}},
      {"count zero with a pair", L"0", {{L"1", L"2"}}, {{5, 6}}, true, {}},
      {"negative count", L"-1", {{L"1", L"2"}}, {{5, 6, 7, 8}}, true, {{5, 6, 7, 8}}},
      {"count above the limit", L"1000001", std::vector<std::wstring>{}, {{5, 6}}, true, {{5, 6}}},
      {"no count", std::nullopt, {{L"1", L"2"}}, {{5, 6, 7, 8}}, false, {{5, 6, 7, 8}}},
      {"count without a list",
       L"2",
       std::nullopt,
       {{5, 6, 7, 8}, {1, 1}, {2, 2}},
       false,
       {{5, 6, 7, 8}, {1, 1}}},
      {"pairs below the count are reassigned whole",
       L"2",
       {{L"9", L"10"}},
       {{5, 6, 7, 8}, {1, 1, 2, 2}},
       false,
       {{9, 10}, {1, 1, 2, 2}}},
      {"decimal strings",
       L"2",
       {{L"12abc", L"abc", L"0x1F", L"  -3"}},
       {},
       false,
       {{12, 0}, {0, -3}}},
      {"clamped strings",
       L"1",
       {{L"99999999999", L"-99999999999"}},
       {},
       false,
       {{2147483647, -2147483647 - 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parent_.Delete(kOwnName);
    Seed(L"Pairs OK", L"0");
    if (c.count) Seed(L"Array Size", *c.count);
    if (c.ranges) SeedList(L"Ranges", *c.ranges);
    CIntRangeValKey key;
    SetPairs(key.Validation.Ranges, c.before);
    key.Validation.Ranges.Pair = KE_Pair<int>(77, 78);
    int result = -1;
    // The base class Init attaches the own key without loading the record, so the prepared pairs
    // are still in place and the first Load is the one that LoadThrows watches. The record key's
    // name then has to be set by hand.
    ASSERT_EQ(key.CKRegKey::Init(parent_, kOwnName, 0), 1);
    key.SubKeyName = kRecordName;
    EXPECT_EQ(LoadThrows(key, &result), c.throws);
    if (!c.throws) {
      EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(PairsOf(key.Validation.Ranges), c.after);
    EXPECT_EQ(key.Validation.PairsOK, 0);  // the limits are read first
    EXPECT_EQ(key.Validation.Ranges.Pair.First, 77);
    EXPECT_EQ(HeldHandles(), 0) << "the own key was left open";
  }
}

TEST_F(RangeKeysTest, DoubleListStringsAreReadAsWcstodDoes) {
  Seed(L"Array Size", L"2");
  // Each string is read up to the first character that does not fit: 1e3x gives 1000 and abc gives
  // 0. Hexadecimal floats count too, so 0x1p4 is 1 times 2 to the 4th, or 16.
  SeedList(L"Ranges", {L"1e3x", L" -.5", L"abc", L"0x1p4"});
  CDoubleRangeValKey key(parent_, kOwnName, kRecordName, 0, 0);
  EXPECT_EQ(PairsOf(key.Validation.Ranges), (DoublePairs{{1000.0, -0.5}, {0.0, 16.0}}));
}

TEST_F(RangeKeysTest, LimitsAreReadAsReadIntDoesWhileListStringsAreDecimal) {
  Seed(L"Min", L"0x1F");
  Seed(L"Interval", L"010");
  // The count follows the limits' rule, where a prefix picks the base: 0x1F is 31, 010 is 8 and
  // 0x1 is one pair. List strings ignore prefixes, so 0x1F gives 0 and 010 gives 10. Were the
  // count read that way, it would be 0 and the list would throw.
  Seed(L"Array Size", L"0x1");
  SeedList(L"Ranges", {L"0x1F", L"010"});
  CIntRangeValKey key(parent_, kOwnName, kRecordName, 0, 0);
  EXPECT_EQ(key.Validation.Min, 31);
  EXPECT_EQ(key.Validation.Interval, 8);
  EXPECT_EQ(PairsOf(key.Validation.Ranges), (IntPairs{{0, 10}}));
}

TEST_F(RangeKeysTest, AMalformedListEndsTheConstructionWithTheOwnKeyClosedAndNothingSaved) {
  Seed(L"Array Size", L"1");
  SeedList(L"Ranges", {L"1", L"2", L"3"});
  const Texts before = StoredTexts();
  bool thrown = false;
  try {
    // The save-on-destroy flag is set, but when a constructor throws, the destructor of that class
    // does not run, so the record stays as seeded. The own key still has to be closed by the time
    // the exception arrives here.
    CDoubleRangeValKey key(parent_, kOwnName, kRecordName, 0, 1);
    ADD_FAILURE() << "constructed";
  } catch (CException* e) {
    thrown = dynamic_cast<CInvalidArgException*>(e) != nullptr;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(HeldHandles(), 0);
  EXPECT_EQ(StoredTexts(), before);
}

TEST_F(RangeKeysTest, TheLargestAcceptedCountLoadsAndALargerListIsNotSaved) {
  Seed(L"Array Size", std::to_wstring(orvanta::kMaxStoredPairs));
  CIntRangeValKey key(parent_, kOwnName, kRecordName, 0, 0);
  EXPECT_EQ(key.Validation.Ranges.Pairs.GetSize(), orvanta::kMaxStoredPairs);

  // One pair too many makes Save answer 0, but nothing is rolled back: the limits are still
  // written, so MaxPairs becomes 3 while the stored count and the absent list stay untouched.
  key.Validation.Ranges.Pairs.SetSize(orvanta::kMaxStoredPairs + 1);
  key.Validation.MaxPairs = 3;
  EXPECT_EQ(key.Save(), 0) << "a list that is not stored is not reported as saved";
  EXPECT_EQ(StoredTexts()[L"MaxPairs"], L"3");
  EXPECT_EQ(StoredTexts()[L"Array Size"], std::to_wstring(orvanta::kMaxStoredPairs));
  EXPECT_EQ(StoredList(L"Ranges"), std::vector<std::wstring>{L"<missing>"});
}

TEST_F(RangeKeysTest, AWriteThatFailsFailsTheSaveAndLeavesTheWholeStoredRecord) {
  CIntRangeValKey key(parent_, kOwnName, kRecordName, 1, 0);
  SetPairs(key.Validation.Ranges, {{1, 2}});
  ASSERT_EQ(key.Save(), 1);
  const Texts before = StoredTexts();
  // Every stored value changes: the six limits ("Min" .. "Pairs OK"), then "Array Size" and
  // "Ranges", in that order.
  SetPairs(key.Validation.Ranges, {{3, 4}, {5, 6}});
  key.Validation.Min = -9;
  key.Validation.Max = 9;
  key.Validation.MaxLength = 4;
  key.Validation.Interval = 3;
  key.Validation.MaxPairs = 5;
  key.Validation.PairsOK = 0;
  // Calls 1 and 6 are the first and last limit, 7 is the count and 8 the list. The hook arms a
  // single refusal just before the chosen call, so the earlier writes of that Save go through and
  // have to be undone with it. The new values stay in memory for the next round.
  for (int failing : {1, 6, 7, 8}) {
    SCOPED_TRACE(failing);
    store::testing::BeforeCall(Operation::kSetValue, failing, [] {
      store::testing::FailNext(Operation::kSetValue, ERROR_ACCESS_DENIED);
    });
    EXPECT_EQ(key.Save(), 0);
    store::testing::ClearFaults();
    EXPECT_EQ(HeldHandles(), 0);
    EXPECT_EQ(StoredTexts(), before);
    EXPECT_EQ(StoredList(L"Ranges"), (std::vector<std::wstring>{L"1", L"2"}));
  }
}

TEST_F(RangeKeysTest, TheTwoDoubleRangeClassesReadAndWriteEachOthersRecordKeys) {
  const DoublePairs pairs = {{0.25, 0.75}, {-2.5, 1e-7}};
  {
    CDoubleRangeValKey c(parent_, kOwnName, kRecordName, 1, 0);
    c.Validation.Min = -1.5;
    c.Validation.Precision = 5;
    c.Validation.PairsOK = 0;
    SetPairs(c.Validation.Ranges, pairs);
    ASSERT_EQ(c.Save(), 1);
  }
  const Texts written_by_c = StoredTexts();
  KE_DoubleRangeValKey ke(parent_, kOwnName, kRecordName, 0, 0);
  EXPECT_EQ(ke.Validation.Min, -1.5);
  EXPECT_EQ(ke.Validation.Precision, 5);
  EXPECT_EQ(ke.Validation.PairsOK, 0);
  EXPECT_EQ(PairsOf(ke.Validation.Ranges), pairs);

  ASSERT_EQ(ke.Save(), 1);
  EXPECT_EQ(StoredTexts(), written_by_c);
  EXPECT_EQ(StoredList(L"Ranges"),
            (std::vector<std::wstring>{L"0.25", L"0.75", L"-2.5", L"1e-007"}));
  ke.Validation.MaxLength = 4;
  SetPairs(ke.Validation.Ranges, {{7.0, 8.0}});
  ASSERT_EQ(ke.Save(), 1);
  CDoubleRangeValKey c(parent_, kOwnName, kRecordName, 0, 0);
  EXPECT_EQ(c.Validation.MaxLength, 4);
  EXPECT_EQ(PairsOf(c.Validation.Ranges), (DoublePairs{{7.0, 8.0}}));
}

TEST_F(RangeKeysTest, AssignmentCopiesTheRecordAndTheKeyWithoutLoadingOrSaving) {
  CIntRangeValKey source(parent_, kOwnName, kRecordName, 1, 1);
  source.Validation.Interval = 6;
  SetPairs(source.Validation.Ranges, {{1, 2, 3, 4}});
  {
    CIntRangeValKey target;
    SetPairs(target.Validation.Ranges, {{9, 9}, {8, 8}});
    target = source;
    EXPECT_EQ(target.IsValid(), 1);
    EXPECT_EQ(target.SubKeyName, kRecordName);
    EXPECT_EQ(PairsOf(target.Validation.Ranges), (IntPairs{{1, 2, 3, 4}}));
    EXPECT_EQ(StoredTexts(), Texts{});
    // The 7 tells the two objects apart: the source still holds 6 and is alive when the store is
    // checked, so a stored 7 can only come from the target's destruction.
    target.Validation.Interval = 7;
  }  // the target took the save-on-destroy flag
  EXPECT_EQ(StoredTexts()[L"Interval"], L"7");
  EXPECT_EQ(StoredList(L"Ranges"), (std::vector<std::wstring>{L"1", L"2"}));
}

}  // namespace
}  // namespace orvanta::testing
