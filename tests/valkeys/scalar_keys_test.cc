// The scalar value keys: what they store in their record key and in which text form, what they
// read back, and when they touch the store at all.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvanta/valkeys.h"
#include "platform/store/hooks/testing.h"
#include "tests/valkeys/valkey_test.h"

namespace orvanta::testing {
namespace {

using store::Operation;
using Texts = std::map<std::wstring, std::wstring>;

class ScalarKeysTest : public ValKeyTest {};

TEST_F(ScalarKeysTest, FreshRecordKeyIsCreatedEmptyAndTheDefaultsAreWrittenOnDestruction) {
  struct Case {
    const char* key;
    // Builds the value key with the save-on-destroy flag set, checks that the record key is there
    // and empty while the key lives, and lets it go.
    std::function<void(CKRegKey&)> build_and_destroy;
    Texts written;
  } const cases[] = {
      {"CIntValKey",
       [](CKRegKey& parent) {
         CIntValKey key(parent, kOwnName, kRecordName, 1, 1);
         EXPECT_EQ(key.IsValid(), 1);
         EXPECT_EQ(StoredTexts(), Texts{});
         EXPECT_EQ(key.Validation.Default, 0);
       },
       {{L"Minimum", L"-2147483648"},
        {L"Maximum", L"2147483647"},
        {L"Default", L"0"},
        {L"Max Length", L"11"},
        {L"Interval", L"1"}}},
      {"CDoubleValKey",
       [](CKRegKey& parent) {
         CDoubleValKey key(parent, kOwnName, kRecordName, 1, 1);
         EXPECT_EQ(key.IsValid(), 1);
         EXPECT_EQ(StoredTexts(), Texts{});
       },
       {{L"Minimum", L"-1.79769e+308"},
        {L"Maximum", L"1.79769e+308"},
        {L"Default", L"0"},
        {L"Max Length", L"9"},
        {L"Precision", L"2"}}},
      // "Max Length" is missing, so the string key's MaxLength becomes 0, not its default 50.
      {"CStringValKey",
       [](CKRegKey& parent) {
         CStringValKey key(parent, kOwnName, kRecordName, 1, 1);
         EXPECT_EQ(key.IsValid(), 1);
         EXPECT_EQ(StoredTexts(), Texts{});
         EXPECT_EQ(key.Validation.MaxLength, 0);
       },
       {{L"Default", L""}, {L"Max Length", L"0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Removing the own key takes the record key with it, so each case has to create both, and no
    // value of the class before can slip into the comparison.
    parent_.Delete(kOwnName);
    ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, OwnPath()));
    c.build_and_destroy(parent_);
    EXPECT_EQ(StoredTexts(), c.written);
  }
}

TEST_F(ScalarKeysTest, DoublesAreStoredWithSixDigitsAndThreeExponentDigits) {
  struct Case {
    double value;
    const wchar_t* text;
    // What the text gives back, not what was saved: 1234567.0 is stored as 1.23457e+006 and so
    // returns as 1234570.0.
    double loaded;
  } const cases[] = {
      {8000000.0, L"8e+006", 8000000.0},
      {1234567.0, L"1.23457e+006", 1234570.0},
      {0.1234567, L"0.123457", 0.123457},
      {-0.00001, L"-1e-005", -0.00001},
      {std::numeric_limits<double>::lowest(), L"-1.79769e+308", -1.79769e308},
      {std::numeric_limits<double>::max(), L"1.79769e+308", 1.79769e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
    {
      CDoubleValKey key(parent_, kOwnName, kRecordName, 1, 0);
      key.Validation.Default = c.value;
      ASSERT_EQ(key.Save(), 1);
    }
    EXPECT_EQ(StoredTexts()[L"Default"], c.text);
    CDoubleValKey fresh(parent_, kOwnName, kRecordName, 0, 0);
    EXPECT_EQ(fresh.Validation.Default, c.loaded);
  }
}

TEST_F(ScalarKeysTest, DefaultLimitsOfADoubleKeyComeBackAsSixDigitsNotAsTheFiniteExtremes) {
  { CDoubleValKey key(parent_, kOwnName, kRecordName, 1, 1); }
  CDoubleValKey fresh(parent_, kOwnName, kRecordName, 0, 0);
  // The largest double is about 1.797693e308, and six digits round it down to 1.79769e+308, which
  // is still finite when read back. A limit loaded from the store therefore no longer equals
  // max(), so comparing with max() does not recognise an untouched default.
  EXPECT_EQ(fresh.Validation.Minimum, -1.79769e308);
  EXPECT_EQ(fresh.Validation.Maximum, 1.79769e308);
  EXPECT_NE(fresh.Validation.Maximum, std::numeric_limits<double>::max());
}

// Two readings meet here. Numbers of the int and double keys honour a base prefix, so 0x10 is 16
// and 010 is 8. The string key's Max Length is plain decimal: 0x10 stops at the x and gives 0, 010
// gives 10, and -12abc with a leading space gives -12. Changing either reading changes what stored
// records mean.
TEST_F(ScalarKeysTest, StoredTextsAreReadAsReadIntDoesExceptTheStringKeysMaxLength) {
  struct Case {
    const char* what;
    const wchar_t* name;
    const wchar_t* text;  // null: the value is not stored
    std::function<int(CKRegKey&)> load;
    int loaded;
  } const cases[] = {
      {"int Minimum", L"Minimum", L"0x10",
       [](CKRegKey& p) { return CIntValKey(p, kOwnName, kRecordName, 0, 0).Validation.Minimum; },
       16},
      {"int Max Length", L"Max Length", L"0x10",
       [](CKRegKey& p) { return CIntValKey(p, kOwnName, kRecordName, 0, 0).Validation.MaxLength; },
       16},
      {"int Interval octal", L"Interval", L"010",
       [](CKRegKey& p) { return CIntValKey(p, kOwnName, kRecordName, 0, 0).Validation.Interval; },
       8},
      {"int Default no number", L"Default", L"abc",
       [](CKRegKey& p) { return CIntValKey(p, kOwnName, kRecordName, 0, 0).Validation.Default; },
       0},
      {"double Max Length", L"Max Length", L"0x10",
       [](CKRegKey& p) {
         return CDoubleValKey(p, kOwnName, kRecordName, 0, 0).Validation.MaxLength;
       },
       16},
      {"string Max Length hex", L"Max Length", L"0x10",
       [](CKRegKey& p) {
         return CStringValKey(p, kOwnName, kRecordName, 0, 0).Validation.MaxLength;
       },
       0},
      {"string Max Length decimal", L"Max Length", L" -12abc",
       [](CKRegKey& p) {
         return CStringValKey(p, kOwnName, kRecordName, 0, 0).Validation.MaxLength;
       },
       -12},
      {"string Max Length leading zero", L"Max Length", L"010",
       [](CKRegKey& p) {
         return CStringValKey(p, kOwnName, kRecordName, 0, 0).Validation.MaxLength;
       },
       10},
      {"string Max Length missing", L"Max Length", nullptr,
       [](CKRegKey& p) {
         return CStringValKey(p, kOwnName, kRecordName, 0, 0).Validation.MaxLength;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parent_.Delete(kOwnName);
    if (c.text != nullptr) {
      Seed(c.name, c.text);
    } else {
      // The own key has to exist for the constructor to load at all. Without this unrelated value
      // it would be missing, nothing would be read, and the 0 that stands for an absent Max Length
      // would not appear.
      Seed(L"Other", L"1");
    }
    EXPECT_EQ(c.load(parent_), c.loaded);
  }
}

TEST_F(ScalarKeysTest, MissingOrNonTextValuesLeaveTheirFieldsAsTheyWere) {
  CIntValKey key(parent_, kOwnName, kRecordName, 1, 0);
  key.Validation.Minimum = -7;
  key.Validation.Maximum = 70;
  key.Validation.Default = 1;
  key.Validation.MaxLength = 3;
  key.Validation.Interval = 2;
  // The record now holds Default as text and, from the next step, Interval as a DWORD, while the
  // other three are absent. Load takes over the 5 alone; an absent value and one of another type
  // are treated alike, and neither turns the answer into a failure.
  Seed(L"Default", L"5");
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, RecordPath(), L"Interval", REG_DWORD, {9, 0, 0, 0}),
            ERROR_SUCCESS);
  EXPECT_EQ(key.Load(), 1);
  EXPECT_EQ(
      std::vector<int>({key.Validation.Minimum, key.Validation.Maximum, key.Validation.Default,
                        key.Validation.MaxLength, key.Validation.Interval}),
      std::vector<int>({-7, 70, 5, 3, 2}));

  CStringValKey text(parent_, kOwnName, kRecordName, 0, 0);
  text.Validation.Default = L"kept";
  ASSERT_EQ(StoreValue(HKEY_CURRENT_USER, RecordPath(), L"Default", REG_BINARY, {1, 2}),
            ERROR_SUCCESS);
  EXPECT_EQ(text.Load(), 1);
  EXPECT_EQ(text.Validation.Default, L"kept");
}

TEST_F(ScalarKeysTest, SavedRecordsLoadBackIntoFreshKeys) {
  {
    CIntValKey i(parent_, kOwnName, L"Int", 1, 0);
    i.Validation = IntValidation();
    i.Validation.Minimum = -5;
    i.Validation.Maximum = 5;
    i.Validation.Default = -3;
    i.Validation.MaxLength = 2;
    i.Validation.Interval = 4;
    ASSERT_EQ(i.Save(), 1);
    CStringValKey s(parent_, kOwnName, L"Text", 1, 0);
    s.Validation.Default = L"Caf\u00e9 \u00e0 la carte";
    s.Validation.MaxLength = 20;
    ASSERT_EQ(s.Save(), 1);
    CDoubleValKey d(parent_, kOwnName, L"Double", 1, 0);
    d.Validation.Minimum = -0.25;
    d.Validation.Maximum = 1e10;
    d.Validation.Default = 3.5;
    d.Validation.MaxLength = 12;
    d.Validation.Precision = 4;
    ASSERT_EQ(d.Save(), 1);
  }
  CIntValKey i(parent_, kOwnName, L"Int", 0, 0);
  EXPECT_EQ(std::vector<int>({i.Validation.Minimum, i.Validation.Maximum, i.Validation.Default,
                              i.Validation.MaxLength, i.Validation.Interval}),
            std::vector<int>({-5, 5, -3, 2, 4}));
  CStringValKey s(parent_, kOwnName, L"Text", 0, 0);
  EXPECT_EQ(s.Validation.Default, L"Caf\u00e9 \u00e0 la carte");
  EXPECT_EQ(s.Validation.MaxLength, 20);
  CDoubleValKey d(parent_, kOwnName, L"Double", 0, 0);
  EXPECT_EQ(d.Validation.Minimum, -0.25);
  EXPECT_EQ(d.Validation.Maximum, 1e10);
  EXPECT_EQ(d.Validation.Default, 3.5);
  EXPECT_EQ(d.Validation.MaxLength, 12);
  EXPECT_EQ(d.Validation.Precision, 4);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, OwnPath() + L"\\Double", L"Maximum"), L"1e+010");
}

TEST_F(ScalarKeysTest, AKeyWithoutItsOwnKeyReadsWritesAndCreatesNothing) {
  {
    CIntValKey unset(1);
    EXPECT_EQ(unset.IsValid(), 0);
    EXPECT_EQ(unset.Load(), 0);
    EXPECT_EQ(unset.Save(), 0);
    // With creation off and no own key, construction leaves the object invalid with its defaults,
    // such as MaxLength 11. The save-on-destroy flag is on, so the checks after the block also
    // cover the destructor: it must not make the record key.
    CIntValKey missing(parent_, kOwnName, kRecordName, 0, 1);
    EXPECT_EQ(missing.IsValid(), 0);
    EXPECT_EQ(missing.Validation.MaxLength, 11);
    missing.Validation.Default = 9;
    EXPECT_EQ(missing.Save(), 0);
    // The own key appearing later does not revive the object, and leaves no handle held.
    ASSERT_EQ(WriteText(HKEY_CURRENT_USER, OwnPath().c_str(), L"x", L"1"), ERROR_SUCCESS);
    EXPECT_EQ(missing.Load(), 0);
    EXPECT_EQ(missing.Save(), 0);
    EXPECT_EQ(HeldHandles(), 0);
  }
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, OwnPath()), std::vector<std::wstring>{});
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, OwnPath()), std::vector<std::wstring>{L"x"});
}

TEST_F(ScalarKeysTest, InitTakesTheNewSubKeyNameAndLoadsOverWhatTheRecordHeld) {
  auto key = std::make_unique<CIntValKey>(parent_, kOwnName, kRecordName, 1, 1);
  key->Validation.Minimum = -1;
  key->Validation.Default = 4;
  CKRegKey invalid(HKEY_CURRENT_USER, L"Nowhere", 0, 0);
  // A failing Init is not without effect: the new record name is taken over although the parent is
  // unusable, while the fields keep their values. A caller that goes on after the 0 has an object
  // that names Other.
  EXPECT_EQ(key->Init(invalid, kOwnName, L"Other", 1), 0);
  EXPECT_EQ(key->SubKeyName, L"Other");
  EXPECT_EQ(key->Validation.Minimum, -1);
  EXPECT_EQ(key->Validation.Default, 4);

  const std::wstring second = OwnPath() + L"\\Second";
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, second.c_str(), L"Maximum", L"99"), ERROR_SUCCESS);
  // Init loads on top of the present record rather than resetting it. Second stores only Maximum,
  // so that becomes 99, and Minimum -1 and Default 4 are carried over from the time with the first
  // record key.
  EXPECT_EQ(key->Init(parent_, kOwnName, L"Second", 0), 1);
  EXPECT_EQ(key->Validation.Minimum, -1);
  EXPECT_EQ(key->Validation.Default, 4);
  EXPECT_EQ(key->Validation.Maximum, 99);
  key->Validation.Interval = 3;
  // Init kept the save-on-destroy flag: destruction writes the whole record to the new key.
  key.reset();
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, second, L"Minimum"), L"-1");
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, second, L"Interval"), L"3");
  // The first record key was created by the constructor but not saved to, so it is still empty;
  // the save went to Second alone.
  EXPECT_EQ(StoredTexts(), Texts{});
}

TEST_F(ScalarKeysTest, LoadAndSaveCloseTheOwnKeyEvenWhenTheCallerHeldItOpen) {
  CIntValKey key(parent_, kOwnName, kRecordName, 1, 0);
  // Save and Load both end with the own key closed, also when the caller opened it, so code that
  // wants to go on using the handle has to call Open again afterwards.
  ASSERT_EQ(key.Open(KEY_READ), 1);
  EXPECT_GT(HeldHandles(), 0);
  key.Validation.Default = 12;
  EXPECT_EQ(key.Save(), 1);
  EXPECT_EQ(HeldHandles(), 0);
  EXPECT_EQ(StoredTexts()[L"Default"], L"12");

  // Changes the stored value behind the object's back, so that the 13 can only come from the Load.
  Seed(L"Default", L"13");
  ASSERT_EQ(key.Open(KEY_READ), 1);
  EXPECT_EQ(key.Load(), 1);
  EXPECT_EQ(HeldHandles(), 0);
  EXPECT_EQ(key.Validation.Default, 13);
}

TEST_F(ScalarKeysTest, AFailedWriteIsNotReportedAndWritesNoneOfTheRecord) {
  CIntValKey key(parent_, kOwnName, kRecordName, 1, 0);
  key.Validation.Default = 6;
  ASSERT_EQ(key.Save(), 1);
  const Texts before = StoredTexts();
  // Every one of the five values changes.
  key.Validation = IntValidation{};
  key.Validation.Minimum = -1;
  key.Validation.Maximum = 1;
  key.Validation.Default = 7;
  key.Validation.MaxLength = 2;
  key.Validation.Interval = 2;
  // The first, middle and last of the five writes. Even when the fifth is refused the four before
  // it must not stay, since the record is written as a whole or not at all. Save answers 1
  // regardless, unlike the range keys, so a caller cannot learn of the refusal from the result.
  for (int failing : {1, 3, 5}) {
    SCOPED_TRACE(failing);
    // BeforeCall waits for the chosen write and only then arms one refusal; FailNext on its own
    // would hit the first write each time.
    store::testing::BeforeCall(Operation::kSetValue, failing, [] {
      store::testing::FailNext(Operation::kSetValue, ERROR_ACCESS_DENIED);
    });
    EXPECT_EQ(key.Save(), 1);
    store::testing::ClearFaults();
    EXPECT_EQ(StoredTexts(), before);
  }

  // The record key is made by the first Load, in the constructor; refuse it there and after.
  store::testing::FailNext(Operation::kCreateKey, ERROR_ACCESS_DENIED, 3);
  // The three refusals cover the Load in the constructor, the Load and the Save. All answer as if
  // they had worked, because the own key exists; the absence of Refused from the listing below is
  // what shows the refusal.
  CIntValKey other(parent_, kOwnName, L"Refused", 1, 0);
  EXPECT_EQ(other.IsValid(), 1);
  EXPECT_EQ(other.Load(), 1);
  EXPECT_EQ(other.Save(), 1);
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, OwnPath()), std::vector<std::wstring>{L"Rec"});
}

TEST_F(ScalarKeysTest, AnAncestorThatRefusesWritingLeavesTheKeyValidButUnusable) {
  CIntValKey key(parent_, kOwnName, kRecordName, 1, 1);
  key.Validation.Default = 8;
  // The first open of a Save is that of the parent copy, below the root.
  store::testing::FailNext(Operation::kOpenKey, ERROR_ACCESS_DENIED);
  EXPECT_EQ(key.Save(), 0);
  EXPECT_EQ(key.IsValid(), 1);
  // Only one refusal was armed and it is spent, yet the key stays unusable: the failed open has a
  // lasting effect on the object. IsValid does not show this, so a caller has to go by the result
  // of Load or Save and call Init to recover.
  EXPECT_EQ(key.Save(), 0);
  EXPECT_EQ(key.Load(), 0);
  EXPECT_EQ(StoredTexts(), Texts{});
  // A new Init brings it back.
  EXPECT_EQ(key.Init(parent_, kOwnName, kRecordName, 0), 1);
  EXPECT_EQ(key.Save(), 1);
  EXPECT_EQ(StoredTexts()[L"Default"], L"8");
}

TEST_F(ScalarKeysTest, CopiesCarryRecordNameAndFlagsAndTheLaterSaveWins) {
  auto key = std::make_unique<CIntValKey>(parent_, kOwnName, kRecordName, 1, 1);
  key->Validation.Default = 1;
  {
    CIntValKey copy(*key);
    EXPECT_EQ(copy.SubKeyName, kRecordName);
    EXPECT_EQ(copy.Validation.Default, 1);
    copy.Validation.Default = 2;
    CIntValKey assigned;
    assigned = copy;
    EXPECT_EQ(StoredTexts(), Texts{});  // neither copying nor assigning saves
    // Destruction runs in reverse order: `assigned` writes 3, then `copy` overwrites it with 2.
    // Each copy inherits the save-on-destroy flag and the same record key, so passing such a key
    // by value would write its state when the copy ends.
    assigned.Validation.Default = 3;
  }  // `assigned` goes first, then `copy`
  EXPECT_EQ(StoredTexts()[L"Default"], L"2");
  key.reset();
  EXPECT_EQ(StoredTexts()[L"Default"], L"1");

  CStringValKey text(parent_, kOwnName, L"Text", 1, 0);
  text.Validation.Default = L"t";
  CStringValKey text_copy(text);
  EXPECT_EQ(text_copy.Validation.Default, L"t");
  EXPECT_EQ(text_copy.Save(), 1);
  EXPECT_EQ(StoredText(HKEY_CURRENT_USER, OwnPath() + L"\\Text", L"Default"), L"t");
}

TEST_F(ScalarKeysTest, ListKeyKeepsItsRecordInMemoryAndMakesNoRecordKey) {
  {
    CListValKey key(parent_, kOwnName, kRecordName, 1, 1);
    EXPECT_EQ(key.IsValid(), 1);
    Fill(key.Validation.List, {L"a", L"b"});
    key.Validation.Default = L"a";
    // For a list key the 1 does not mean that anything was stored. The list stays in the object:
    // Save writes none of it, Load leaves it as it is, and an object without an own key answers 0
    // to both.
    EXPECT_EQ(key.Save(), 1);
    EXPECT_EQ(key.Load(), 1);
    EXPECT_EQ(Strings(key.Validation.List), (std::vector<std::wstring>{L"a", L"b"}));
    CListValKey assigned;
    assigned = key;
    EXPECT_EQ(Strings(assigned.Validation.List), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(assigned.Save(), 1);
    CListValKey unset(1);
    EXPECT_EQ(unset.Load(), 0);
    EXPECT_EQ(unset.Save(), 0);
  }
  // Checked after the block, so the destructor's save is covered too: the own key was created, but
  // holds neither a record key nor a value.
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, OwnPath()), std::vector<std::wstring>{});
  EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, OwnPath()), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace orvanta::testing
