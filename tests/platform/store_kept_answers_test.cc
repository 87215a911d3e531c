// Answers that a process remembers outlive another process's commits only while those commits left
// their keys alone: every change made elsewhere is seen by the next call, whichever writer made it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/store/engine/hive.h"
#include "platform/store/records/change_records.h"
#include "tests/platform/kept_answers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using platform::Change;

struct KeptAnswerCase {
  const char* name;
  std::function<int(const std::string& user_folder)> change;  // in another process; 0: done
  const wchar_t* seen_after;
};

void PrintTo(const KeptAnswerCase& c, std::ostream* out) { *out << c.name; }

class KeptAnswersTest : public TempStoreTest, public ::testing::WithParamInterface<KeptAnswerCase> {
 protected:
  void SetUp() override { ASSERT_EQ(Apply(Layout()), ERROR_SUCCESS); }
};

std::uint64_t HiveVersion() { return store::Hive::Of(store::Root::kUser).Version(); }

// A listing of a key that none of the cases touches: once remembered, it reads the change records
// of the commits since, and leaves the answers that Look remembers alone.
void ReadChangeRecords() { ASSERT_EQ(ListedSubKeys(HKEY_CURRENT_USER, L"Elsewhere"), L""); }

TEST_P(KeptAnswersTest, ChangeMadeElsewhereIsSeenAfterCommitsThatLeftTheKeysAlone) {
  ASSERT_EQ(Look(), kFirstLook);
  ASSERT_EQ(Look(), kFirstLook);  // now remembered
  ASSERT_EQ(TouchElsewhere(), 0);
  ASSERT_EQ(Look(), kFirstLook);  // remembered across a commit that changed none of it
  ASSERT_EQ(GetParam().change(user_folder()), 0);
  EXPECT_EQ(Look(), GetParam().seen_after);
  EXPECT_EQ(Look(), GetParam().seen_after);
  ASSERT_EQ(TouchElsewhere(), 0);
  EXPECT_EQ(Look(), GetParam().seen_after);
}

// The reader read the change records, and remembered the values a few commits later; then it fell
// further behind than the records reach, with the change among the commits it missed, and read
// them twice more before it looks again. What it could not read must not be filled with the
// records of other commits.
TEST_P(KeptAnswersTest, ChangeIsSeenByAReaderThatFellFurtherBehindThanTheRecordsReach) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(TouchElsewhere(), 0);
    ReadChangeRecords();  // the second time, from what the first remembered
  }
  const std::uint64_t read_in = HiveVersion();
  ASSERT_EQ(TouchElsewhere(10), 0);
  const std::wstring values = kFirstLook + std::wcslen(L"L:One,Two");
  ASSERT_EQ(LookAtValues(), values);
  ASSERT_EQ(LookAtValues(), values);  // remembered
  ASSERT_EQ(GetParam().change(user_folder()), 0);
  // Just past what the records reach, so that the values are remembered in a state that the
  // records read next still cover.
  const std::uint64_t behind = read_in + store::kKeptChangeRecords + 6;
  if (HiveVersion() < behind) {
    ASSERT_EQ(TouchElsewhere(behind - HiveVersion()), 0);
  }
  ReadChangeRecords();
  ASSERT_EQ(TouchElsewhere(), 0);
  ReadChangeRecords();
  EXPECT_EQ(Look(), GetParam().seen_after);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptAnswersTest,
    ::testing::Values(
        KeptAnswerCase{
            "ValueSet",
            [](const std::string&) { return ApplyInChild({SetText(L"Kept\\A", L"changed")}); },
            L"L:One,Two A:changed D:d B:b"},
        KeptAnswerCase{"ValueDeleted",
                       [](const std::string&) {
                         return ApplyInChild({Make(Change::Kind::kDeleteValue, L"Kept\\A", L"v")});
                       },
                       L"L:One,Two A:#2 D:d B:b"},
        KeptAnswerCase{"SubKeyAdded",
                       [](const std::string&) {
                         return ApplyInChild({Make(Change::Kind::kCreateKey, L"Kept\\L\\Three")});
                       },
                       L"L:One,Three,Two A:a D:d B:b"},
        KeptAnswerCase{"SubKeyDeleted",
                       [](const std::string&) {
                         return ApplyInChild({Make(Change::Kind::kDeleteTree, L"Kept\\L\\Two")});
                       },
                       L"L:One A:a D:d B:b"},
        KeptAnswerCase{"KeyAboveDeleted",
                       [](const std::string&) {
                         return ApplyInChild({Make(Change::Kind::kDeleteTree, L"Kept\\P")});
                       },
                       L"L:One,Two A:a D:#2 B:b"},
        KeptAnswerCase{"KeyDeletedAndMadeAgain",
                       [](const std::string&) {
                         return ApplyInChild({Make(Change::Kind::kDeleteTree, L"Kept\\P"),
                                              SetText(L"Kept\\P\\Deep", L"new")});
                       },
                       L"L:One,Two A:a D:new B:b"},
        // More keys than a change record lists: that commit writes none.
        KeptAnswerCase{"TreeOfManyKeysDeleted",
                       [](const std::string&) {
                         return ApplyInChild({Make(Change::Kind::kDeleteTree, L"Kept\\Big")});
                       },
                       L"L:One,Two A:a D:d B:#2"},
        // A writer that keeps no change records, followed by one that does.
        KeptAnswerCase{"ValueSetByAWriterWithoutChangeRecords",
                       [](const std::string& folder) {
                         int status = SetWithoutChangeRecord(folder, {u"Kept", u"A"}, u"raw");
                         return status != 0 ? status : TouchElsewhere();
                       },
                       L"L:One,Two A:raw D:d B:b"},
        // The change's record is gone by the time the reader asks.
        KeptAnswerCase{"ValueSetBeforeMoreCommitsThanAreKept",
                       [](const std::string&) {
                         int status = ApplyInChild({SetText(L"Kept\\A", L"long ago")});
                         return status != 0 ? status
                                            : TouchElsewhere(store::kKeptChangeRecords + 6);
                       },
                       L"L:One,Two A:long ago D:d B:b"}),
    [](const ::testing::TestParamInfo<KeptAnswerCase>& param) { return param.param.name; });

}  // namespace
}  // namespace orvanta::testing
