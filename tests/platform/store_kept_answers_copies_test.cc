// Answers kept across commits in hives that are copies: a hive restored from a compacted copy,
// whose change records came from the history before it, and the machine hive's published copies,
// which its unprivileged readers read and which count publications, not commits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/store/engine/hive.h"
#include "platform/store/published/published_page.h"
#include "tests/platform/kept_answers.h"
#include "tests/support/child_process.h"
#include "tests/support/published_copies.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using platform::Change;

const wchar_t kChangedLook[] = L"L:One,Two A:changed D:d B:b";

struct RestoredCase {
  const char* name;
  std::function<int(const std::string& user_folder)> change;  // in another process; 0: done
};

void PrintTo(const RestoredCase& c, std::ostream* out) { *out << c.name; }

class RestoredHiveTest : public TempStoreTest,
                         public ::testing::WithParamInterface<RestoredCase> {};

// The copy's transaction ids start again at 1, and its change records, of ids up to those of the
// history it was made from, speak for commits that the restored hive has not made yet.
TEST_P(RestoredHiveTest, ChangeIsSeenInAHiveRestoredFromACompactedCopy) {
  // Made in another process, so that this one opens only the restored hive.
  ASSERT_EQ(ApplyInChild(Layout()), 0);
  ASSERT_EQ(TouchElsewhere(10), 0);
  ASSERT_TRUE(RestoreFromCompactedCopy(user_folder()));
  ASSERT_EQ(Look(), kFirstLook);
  ASSERT_EQ(Look(), kFirstLook);
  ASSERT_EQ(GetParam().change(user_folder()), 0);
  EXPECT_EQ(Look(), kChangedLook);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RestoredHiveTest,
    ::testing::Values(
        // Too large for a change record of its own, and of an id that one of the copy's records
        // has; the commits after it reach past the ids of the copy's records.
        RestoredCase{"ByACommitOfMoreKeysThanARecordLists",
                     [](const std::string&) {
                       std::vector<Change> many = {SetText(L"Kept\\A", L"changed")};
                       for (int i = 0; i < kBigTreeKeys; ++i) {
                         many.push_back(
                             Make(Change::Kind::kCreateKey, L"Many\\K" + std::to_wstring(i)));
                       }
                       int status = TouchElsewhere();
                       if (status == 0) status = ApplyInChild(many);
                       return status != 0 ? status : TouchElsewhere(20);
                     }},
        // The first writer after the restore keeps no change records (an earlier version), so
        // nothing has removed the copy's.
        RestoredCase{"ByAWriterWithoutChangeRecords",
                     [](const std::string& folder) {
                       return SetWithoutChangeRecord(folder, {u"Kept", u"A"}, u"changed");
                     }}),
    [](const ::testing::TestParamInfo<RestoredCase>& param) { return param.param.name; });

// The machine hive, readable by the unprivileged user that the readers below drop to.
class PublishedHiveTest : public TempStoreTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
    ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
    ASSERT_EQ(ApplyInChild(Layout(), HKEY_LOCAL_MACHINE), 0);
  }

  // Commits that nobody publishes (made by LMDB alone, and changing nothing): the next writer
  // publishes them all in one copy, so that from then on the copies are fewer than the commits.
  void CommitUnpublished(int times) {
    for (int i = 0; i < times; ++i) {
      ASSERT_EQ(SetWithoutChangeRecord(machine_folder(), {u"Kept", u"A"}, u"a"), 0);
    }
  }
};

// A reader of the published copies, each of which may bring several commits: what it remembers
// must not outlive any of them.
TEST_F(PublishedHiveTest, ChangeIsSeenByAReaderOfThePublishedCopies) {
  CommitUnpublished(2);
  const std::vector<std::wstring> expected = {kFirstLook, kFirstLook, kChangedLook};
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  // Looks when told to, each time twice (the second from what it remembers); a bit of the result
  // for each look that found something else.
  pid_t reader = StartChild([&] {
    if (!DropRoot()) return 100;
    int wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      char signal;
      if (read(go[0], &signal, 1) != 1) return 101;
      if (Look(HKEY_LOCAL_MACHINE) != expected[i] || Look(HKEY_LOCAL_MACHINE) != expected[i]) {
        wrong |= 1 << i;
      }
      if (write(done[1], "x", 1) != 1) return 102;
    }
    return wrong;
  });
  close(go[0]);
  close(done[1]);  // so that a reader that ended early is an end of file, not a wait
  auto look = [&] {
    char signal;
    return write(go[1], "x", 1) == 1 && read(done[0], &signal, 1) == 1;
  };
  EXPECT_TRUE(look());
  EXPECT_EQ(TouchElsewhere(1, HKEY_LOCAL_MACHINE), 0);
  EXPECT_TRUE(look());
  EXPECT_EQ(ApplyInChild({SetText(L"Kept\\A", L"changed")}, HKEY_LOCAL_MACHINE), 0);
  EXPECT_TRUE(look());
  EXPECT_EQ(WaitForChild(reader), 0);
  close(go[1]);
  close(done[0]);
}

// The number of the machine hive's current publication, as the published page tells it.
std::uint64_t PublishedGeneration(const std::string& machine_folder) {
  return store::PublicationOf(ReadPublishedWords(machine_folder).sequence);
}

// A root process lists a key through a handle, forks, and the child drops root: it now reads the
// published copies. The listing that the handle kept from the live hive must not pass for the
// copy's own when the copy's number meets the commit's.
TEST_F(PublishedHiveTest, ListingKeptInAHandleIsReadAgainAfterDroppingRoot) {
  CommitUnpublished(6);
  HKEY key = nullptr;
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, L"Kept\\L", &key), ERROR_SUCCESS);
  std::vector<std::wstring> names;
  ASSERT_EQ(Joined(ListSubKeys(key, &names), names), L"One,Two");
  const std::uint64_t listed_in = store::Hive::Of(store::Root::kMachine).Version();
  ASSERT_EQ(ApplyInChild({Make(Change::Kind::kCreateKey, L"Kept\\L\\Three")}, HKEY_LOCAL_MACHINE),
            0);
  const std::uint64_t generation = PublishedGeneration(machine_folder());
  ASSERT_GT(generation, 0u);
  ASSERT_LE(generation, listed_in);
  ASSERT_EQ(TouchElsewhere(listed_in - generation, HKEY_LOCAL_MACHINE), 0);
  ASSERT_EQ(PublishedGeneration(machine_folder()), listed_in);
  const auto lists_all = [key] {
    std::vector<std::wstring> listed;
    return Joined(ListSubKeys(key, &listed), listed) == L"One,Three,Two" ? 0 : 1;
  };
  EXPECT_EQ(RunInChild(lists_all), 0) << "as root, reading the live hive";
  EXPECT_EQ(RunInChild([&] { return DropRoot() ? lists_all() : 100; }), 0)
      << "after dropping root, reading the published copy";
  RegCloseKey(key);
}

}  // namespace
}  // namespace orvanta::testing
