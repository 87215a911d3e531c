// A value key's Save writes its whole record in one commit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvanta/valkeys.h"
#include "tests/support/commit_count.h"
#include "tests/valkeys/valkey_test.h"

namespace orvanta::testing {
namespace {

class SaveCommitsTest : public ValKeyTest {};

// A value key of `Key` on the record key `record` below the own key, whose every field `fill`
// makes differ from the defaults that its construction stored.
template <class Key>
std::function<std::unique_ptr<CKRegKey>(CKRegKey&, const wchar_t*)> Made(void (*fill)(Key&)) {
  // The key is built with creation on and save-on-destroy off, so the counted Save is the only one
  // and letting the key go writes nothing more.
  return [fill](CKRegKey& parent, const wchar_t* record) {
    auto key = std::make_unique<Key>(parent, kOwnName, record, 1, 0);
    fill(*key);
    return key;
  };
}

// Sets members that the integer and the double range records share, so one template serves all
// three range classes.
template <class Key>
void FillRange(Key& key) {
  key.Validation.Min = -3;
  key.Validation.Max = 3;
  key.Validation.MaxLength = 4;
  key.Validation.MaxPairs = 5;
  key.Validation.PairsOK = 0;
  // Two pairs make the list non-empty; with none, Save would skip Array Size and Ranges and the
  // record would hold six values instead of eight.
  key.Validation.Ranges.Pairs.SetSize(2);
}

TEST_F(SaveCommitsTest, EachValueKeySavesItsRecordInOneCommit) {
  struct Case {
    const wchar_t* key;
    std::function<std::unique_ptr<CKRegKey>(CKRegKey&, const wchar_t*)> make;
    std::size_t values;  // that the record key holds after the Save
  };
  const std::vector<Case> cases = {
      {L"CIntValKey", Made<CIntValKey>([](CIntValKey& key) {
         key.Validation = IntValidation{};
         key.Validation.Minimum = -1;
         key.Validation.Maximum = 1;
         key.Validation.Default = 1;
         key.Validation.MaxLength = 2;
         key.Validation.Interval = 2;
       }),
       5},
      {L"CDoubleValKey", Made<CDoubleValKey>([](CDoubleValKey& key) {
         key.Validation.Minimum = -1.5;
         key.Validation.Maximum = 1.5;
         key.Validation.Default = 0.5;
         key.Validation.MaxLength = 3;
         key.Validation.Precision = 4;
       }),
       5},
      {L"CStringValKey", Made<CStringValKey>([](CStringValKey& key) {
         key.Validation.Default = L"text";
         key.Validation.MaxLength = 8;
       }),
       2},
      {L"CIntRangeValKey", Made<CIntRangeValKey>(FillRange<CIntRangeValKey>), 8},
      {L"CDoubleRangeValKey", Made<CDoubleRangeValKey>(FillRange<CDoubleRangeValKey>), 8},
      {L"KE_DoubleRangeValKey", Made<KE_DoubleRangeValKey>(FillRange<KE_DoubleRangeValKey>), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.key)));
    std::unique_ptr<CKRegKey> key = c.make(parent_, c.key);
    // Counting starts after the key is made, because construction already creates keys in the
    // store. Whether two values follow, as for the string key, or eight, as for a range key, they
    // have to land in one commit.
    CommitCount commits(HKEY_CURRENT_USER);
    EXPECT_EQ(key->Save(), 1);
    EXPECT_EQ(commits.made(), 1u);
    // Each class has a record key of its own, named after it, so the number of values is not
    // raised by what another case left behind.
    const std::wstring record = OwnPath() + L"\\" + c.key;
    EXPECT_EQ(StoredValueNames(HKEY_CURRENT_USER, record).size(), c.values);
  }
}

}  // namespace
}  // namespace orvanta::testing
