// Answers that a process remembers outlive another process's commits only while those commits left
// their keys alone: every change made elsewhere is seen by the next call, whichever writer made it.
#include <gtest/gtest.h>
#include <lmdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_changes.h"
#include "platform/store/change_records.h"
#include "platform/store/records.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using platform::Change;

constexpr int kBigTreeKeys = static_cast<int>(store::kMaxChangedKeys) + 6;

std::wstring StatusOr(LONG status, const std::wstring& text) {
  return status == ERROR_SUCCESS ? text : L"#" + std::to_wstring(status);
}

// What a reader finds, as a settings program reads it: a value, a listing, a value two levels
// down, a value inside a tree of more keys than a change record lists. Each through new handles.
std::wstring Look(HKEY root = HKEY_CURRENT_USER) {
  // The listing first: a listing reads what the commits since changed, which the reads of values
  // after it then use.
  HKEY listed = nullptr;
  std::vector<std::wstring> names;
  LONG status = OpenKey(root, L"Kept\\L", &listed);
  if (status == ERROR_SUCCESS) {
    status = ListSubKeys(listed, &names);
    RegCloseKey(listed);
  }
  std::wstring joined;
  for (const std::wstring& name : names) joined += (joined.empty() ? L"" : L",") + name;
  std::wstring seen =
      L"L:" + StatusOr(status == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : status, joined);
  std::wstring text;
  seen += L" A:" + StatusOr(ReadText(root, L"Kept\\A", L"v", &text), text);
  seen += L" D:" + StatusOr(ReadText(root, L"Kept\\P\\Deep", L"v", &text), text);
  seen += L" B:" + StatusOr(ReadText(root, L"Kept\\Big\\K0", L"v", &text), text);
  return seen;
}

const wchar_t kFirstLook[] = L"L:One,Two A:a D:d B:b";

Change Make(Change::Kind kind, const std::wstring& path, const std::wstring& name = L"") {
  Change change;
  change.kind = kind;
  change.path = path;
  change.name = name;
  return change;
}

Change SetText(const std::wstring& path, const std::wstring& text) {
  Change change = Make(Change::Kind::kSetValue, path, L"v");
  change.type = REG_SZ;
  change.data = TextBytes(text);
  return change;
}

LONG Apply(const std::vector<Change>& changes, HKEY root = HKEY_CURRENT_USER) {
  return platform::ApplyChanges(root, changes);
}

int ApplyInChild(const std::vector<Change>& changes, HKEY root = HKEY_CURRENT_USER) {
  return RunInChild([changes, root] { return Apply(changes, root) == ERROR_SUCCESS ? 0 : 1; });
}

// A commit that changes none of the keys that Look reads.
int TouchElsewhere(int times = 1, HKEY root = HKEY_CURRENT_USER) {
  return RunInChild([times, root] {
    for (int i = 0; i < times; ++i) {
      if (Apply({SetText(L"Elsewhere", std::to_wstring(i))}, root) != ERROR_SUCCESS) return 1;
    }
    return 0;
  });
}

// Sets Kept\A's value with LMDB alone, as a writer that keeps no change records would.
int SetAWithoutChangeRecord(const std::string& folder, const std::u16string& text) {
  return RunInChild([folder, text] {
    MDB_env* env = nullptr;
    MDB_txn* txn = nullptr;
    MDB_dbi db = 0;
    if (mdb_env_create(&env) || mdb_env_open(env, folder.c_str(), 0, 0600) ||
        mdb_txn_begin(env, nullptr, 0, &txn) || mdb_dbi_open(txn, nullptr, 0, &db)) {
      return 1;
    }
    std::uint64_t id = store::kRootKeyId;
    for (const char16_t* name : {u"Kept", u"A"}) {
      store::IndexKey key(store::Table::kKeys, id, name);
      MDB_val k{key.size(), const_cast<char*>(key.data())};
      MDB_val v;
      if (mdb_get(txn, db, &k, &v) || v.mv_size < 8) return 2;
      id = store::GetU64(v.mv_data);
    }
    store::IndexKey key(store::Table::kValues, id, u"v");
    std::u16string terminated = text + u'\0';
    std::string record = store::WithChecksum(
        key.data(), key.size(),
        store::EncodeValueRecord(REG_SZ, u"v", terminated.data(), terminated.size() * 2));
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    MDB_val v{record.size(), record.data()};
    if (mdb_put(txn, db, &k, &v, 0) || mdb_txn_commit(txn)) return 3;
    mdb_env_close(env);
    return 0;
  });
}

struct KeptAnswerCase {
  const char* name;
  std::function<int(const std::string& user_folder)> change;  // in another process; 0: done
  const wchar_t* seen_after;
};

void PrintTo(const KeptAnswerCase& c, std::ostream* out) { *out << c.name; }

// The keys that Look reads, as kFirstLook finds them.
std::vector<Change> Layout() {
  std::vector<Change> layout = {SetText(L"Kept\\A", L"a"), SetText(L"Kept\\L\\One", L"1"),
                                SetText(L"Kept\\L\\Two", L"2"), SetText(L"Kept\\P\\Deep", L"d"),
                                SetText(L"Kept\\Big\\K0", L"b")};
  for (int i = 1; i < kBigTreeKeys; ++i) {
    layout.push_back(Make(Change::Kind::kCreateKey, L"Kept\\Big\\K" + std::to_wstring(i)));
  }
  return layout;
}

class KeptAnswersTest : public TempStoreTest, public ::testing::WithParamInterface<KeptAnswerCase> {
 protected:
  void SetUp() override { ASSERT_EQ(Apply(Layout()), ERROR_SUCCESS); }
};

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
                         int status = SetAWithoutChangeRecord(folder, u"raw");
                         return status != 0 ? status : TouchElsewhere();
                       },
                       L"L:One,Two A:raw D:d B:b"},
        // The change's record is gone by the time the reader asks.
        KeptAnswerCase{"ValueSetBeforeMoreCommitsThanAreKept",
                       [](const std::string&) {
                         int status = ApplyInChild({SetText(L"Kept\\A", L"long ago")});
                         return status != 0 ? status
                                            : TouchElsewhere(
                                                  static_cast<int>(store::kKeptChangeRecords) + 6);
                       },
                       L"L:One,Two A:long ago D:d B:b"}),
    [](const ::testing::TestParamInfo<KeptAnswerCase>& param) { return param.param.name; });

// Replaces the hive of `folder` by a compacted copy of itself, as a restore from a backup made with
// LMDB's compacting copy would: the same records, with the transaction ids started again at 1.
bool RestoreFromCompactedCopy(const std::string& folder) {
  const std::string copy = folder + ".compacted";
  MDB_env* env = nullptr;
  bool copied = mkdir(copy.c_str(), 0700) == 0 && mdb_env_create(&env) == 0 &&
                mdb_env_open(env, folder.c_str(), MDB_RDONLY, 0600) == 0 &&
                mdb_env_copy2(env, copy.c_str(), MDB_CP_COMPACT) == 0;
  if (env != nullptr) mdb_env_close(env);
  const std::string data = copy + "/data.mdb";
  return copied && chmod(data.c_str(), 0600) == 0 &&
         rename(data.c_str(), (folder + "/data.mdb").c_str()) == 0 && rmdir(copy.c_str()) == 0;
}

// A hive restored from a compacted copy brings change records of ids that its commits are about to
// use again: a commit too large for a record of its own must not be read through one of those.
class RestoredHiveTest : public TempStoreTest {};

TEST_F(RestoredHiveTest, ChangeIsSeenInAHiveRestoredFromACompactedCopy) {
  // Made in another process, so that this one opens only the restored hive.
  ASSERT_EQ(ApplyInChild(Layout()), 0);
  ASSERT_EQ(TouchElsewhere(10), 0);  // change records of the commits after the layout
  ASSERT_TRUE(RestoreFromCompactedCopy(user_folder()));
  ASSERT_EQ(Look(), kFirstLook);
  ASSERT_EQ(TouchElsewhere(), 0);
  ASSERT_EQ(Look(), kFirstLook);
  // A value changed by a commit of more keys than a record lists.
  std::vector<Change> many = {SetText(L"Kept\\A", L"changed")};
  for (int i = 0; i < kBigTreeKeys; ++i) {
    many.push_back(Make(Change::Kind::kCreateKey, L"Many\\K" + std::to_wstring(i)));
  }
  ASSERT_EQ(ApplyInChild(many), 0);
  EXPECT_EQ(Look(), L"L:One,Two A:changed D:d B:b");
}

class PublishedHiveTest : public TempStoreTest {};

// A user who may not write the machine hive reads the copies that its writers publish, each of
// which may bring several commits: what it remembers must not outlive any of them.
TEST_F(PublishedHiveTest, ChangeIsSeenByAReaderOfThePublishedCopies) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  ASSERT_EQ(ApplyInChild(Layout(), HKEY_LOCAL_MACHINE), 0);
  // Two commits that nobody published (made by LMDB alone, and changing nothing): the next writer
  // publishes both in one copy, so from here on the copies are fewer than the commits.
  ASSERT_EQ(SetAWithoutChangeRecord(machine_folder(), u"a"), 0);
  ASSERT_EQ(SetAWithoutChangeRecord(machine_folder(), u"a"), 0);
  const std::vector<std::wstring> expected = {kFirstLook, kFirstLook,
                                              L"L:One,Two A:changed D:d B:b"};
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

}  // namespace
}  // namespace orvanta::testing
