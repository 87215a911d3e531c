// A set of changes applied all or nothing: on Linux one transaction, on Windows the changes made
// in turn and put back on the first failure.
#include "platform/registry_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using platform::Change;
using Kind = platform::Change::Kind;
using store::Operation;

// These tests apply sets of registry changes to the user root and check that a set is made whole
// or leaves no trace. Sets go in either as a plain vector or through a ChangeSource, which hands
// over one change at a time and reports how it ended. Snapshot turns the whole user root into text
// through the recursive Describe, and tests of failure compare that text before and after. Two
// small sources bring about the failures a list cannot: one arms faults at the registry as the
// last change is taken, the other ends with an error.
class ChangesTest : public TempStoreTest {};

Change Set(const wchar_t* path, const wchar_t* name, const std::wstring& text) {
  return Change{Kind::kSetValue, path, name, REG_SZ, TextBytes(text)};
}

// Walks the tree depth first and appends to `out`. Each value line holds the status of its read,
// the type and the bytes in decimal, so a string that reads well starts as "v=0:1:". A failed read
// becomes part of the text and shows up as a difference.
void Describe(HKEY key, const std::wstring& path, std::wstring* out) {
  *out += L"[" + path + L"]\n";
  std::vector<std::wstring> names;
  ListValues(key, &names);
  // The registry lists values in the order they were made, which a put-back does not keep.
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    DWORD type = REG_NONE;
    Bytes data;
    LONG status = GetValue(key, name.c_str(), &type, &data);
    *out += name + L"=" + std::to_wstring(status) + L":" + std::to_wstring(type) + L":";
    for (BYTE byte : data) *out += std::to_wstring(byte) + L" ";
    *out += L"\n";
  }
  names.clear();
  ListSubKeys(key, &names);
  // Unlike the values, subkeys are kept in the order they are listed, so a change in that order
  // would make two snapshots differ.
  for (const std::wstring& name : names) {
    HKEY sub = nullptr;
    if (OpenKey(key, name.c_str(), &sub) != ERROR_SUCCESS) {
      *out += L"cannot open " + name + L"\n";
      // There is no handle to close or descend into here; the line just written keeps the failure
      // visible in the snapshot.
      continue;
    }
    // The root's path is empty, so a key Tree directly below it is headed "[\Tree]".
    Describe(sub, path + L"\\" + name, out);
    RegCloseKey(sub);
  }
}

// Every key and value of the user root with its names spelled as stored: what "as it was" means.
std::wstring Snapshot() {
  HKEY root = nullptr;
  if (OpenKey(HKEY_CURRENT_USER, L"", &root) != ERROR_SUCCESS) return L"cannot open the root";
  std::wstring out;
  Describe(root, L"", &out);
  RegCloseKey(root);
  return out;
}

TEST_F(ChangesTest, AppliesEveryKindOfChangeInOrder) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Old\\Deep\\Deeper", L"v", L"gone"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Kept", L"drop", L"gone"), ERROR_SUCCESS);
  // Held open while its tree is deleted, so that the test can see what a handle into a deleted
  // tree gives afterwards.
  HKEY deep = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Old\\Deep", &deep), ERROR_SUCCESS);

  // Three entries name what they touch in another case than it is stored: "old", "DROP" and the
  // second "text". The two deletions of things never there must not fail the set.
  std::vector<Change> changes = {
      {Kind::kCreateKey, L"Empty\\Key", L"", REG_NONE, {}},
      Set(L"New\\Path", L"Text", L"made"),
      {Kind::kDeleteTree, L"old", L"", REG_NONE, {}},
      {Kind::kDeleteTree, L"Never\\There", L"", REG_NONE, {}},
      {Kind::kDeleteValue, L"Kept", L"DROP", REG_NONE, {}},
      {Kind::kDeleteValue, L"Kept", L"never there", REG_NONE, {}},
      Set(L"New\\Path", L"text", L"replaced"),
  };
  ASSERT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, changes), ERROR_SUCCESS);

  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Empty\\Key", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  std::wstring text;
  // Both sets hit the same value, since names ignore case, and the later one must win: "replaced",
  // not "made".
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"New\\Path", L"Text", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"replaced");
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Old", &key), ERROR_FILE_NOT_FOUND);
  // The path below the old handle is not merely missing: a deleted key reports itself as deleted,
  // where the fresh open from the root above finds nothing.
  EXPECT_EQ(ReadText(deep, L"Deeper", L"v", &text), ERROR_KEY_DELETED);
  std::vector<std::wstring> names;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Kept", &key), ERROR_SUCCESS);
  // ERROR_NO_MORE_ITEMS is how a listing ends when it has run through to the end. Deleting its
  // last value leaves the key itself in place.
  EXPECT_EQ(ListValues(key, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(names.empty());
  RegCloseKey(key);
  RegCloseKey(deep);
}

TEST_F(ChangesTest, OneBadChangeLeavesEverythingAsItWas) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Tree\\Leaf", L"v", L"before"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Kept", L"w", L"kept"), ERROR_SUCCESS);
  const std::wstring before = Snapshot();
  // Each case fails for its own reason. The registry allows 16383 characters in a value name and
  // 255 in a key name, so 16384 and 256 are each one too many; "a\\b" has an empty component
  // between its two backslashes.
  struct Case {
    const char* what;
    Change bad;
    LONG status;
  } const cases[] = {
      {"empty path component", Set(L"a\\\\b", L"v", L"x"), ERROR_BAD_PATHNAME},
      {"over-long value name", Set(L"Tree", std::wstring(16384, L'n').c_str(), L"x"),
       ERROR_INVALID_PARAMETER},
      {"over-long key name",
       {Kind::kCreateKey, std::wstring(256, L'k'), L"", REG_NONE, {}},
       ERROR_INVALID_PARAMETER},
      {"the root itself removed", {Kind::kDeleteTree, L"", L"", REG_NONE, {}}, ERROR_ACCESS_DENIED},
  };
  // The changes name what they change as stored, or in another case: either way what is put back
  // is spelled as it was.
  struct Spelling {
    const char* what;
    const wchar_t* leaf;
    const wchar_t* v;
    const wchar_t* tree;
    const wchar_t* kept;
    const wchar_t* w;
  } const spellings[] = {
      {"as stored", L"Tree\\Leaf", L"v", L"Tree", L"Kept", L"w"},
      {"in another case", L"tREE\\LEAF", L"V", L"TREE", L"KEPT", L"W"},
  };
  // Two spellings by four bad changes make eight runs on the same stored data. Each run relies on
  // the one before it having left everything as it was.
  for (const Spelling& spelling : spellings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", names " + spelling.what);
      // The good changes overlap on purpose: the value in Tree\Leaf is overwritten and then its
      // whole tree deleted, so restoring only what the deletion saw would bring back "after". The
      // bad change sits at index 6, with one more behind it that must not be made either.
      std::vector<Change> changes = {
          Set(spelling.leaf, spelling.v, L"after"),
          {Kind::kDeleteTree, spelling.tree, L"", REG_NONE, {}},
          Set(L"Fresh", L"v", L"x"),
          {Kind::kCreateKey, L"Made\\Deep", L"", REG_NONE, {}},
          {Kind::kDeleteValue, spelling.kept, spelling.w, REG_NONE, {}},
          Set(spelling.kept, L"new", L"x"),
          c.bad,
          Set(L"Later", L"v", L"x"),
      };
      // Neither starting value is the expected one, so the checks below pass only if the call
      // fills in both fields.
      platform::ChangesFailure failure{99, false};
      EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, changes, &failure), c.status);
      EXPECT_EQ(failure.index, 6u);
      EXPECT_TRUE(failure.undone);
      std::wstring text;
      EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Tree\\Leaf", L"v", &text), ERROR_SUCCESS);
      EXPECT_EQ(text, L"before");
      HKEY key = nullptr;
      EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Fresh", &key), ERROR_FILE_NOT_FOUND);
      // Made\Deep needed two new keys; the parent made on the way has to go too.
      EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Made", &key), ERROR_FILE_NOT_FOUND);
      EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Kept", L"w", &text), ERROR_SUCCESS);
      EXPECT_EQ(text, L"kept");
      EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Kept", L"new", &text), ERROR_FILE_NOT_FOUND);
      // The reads above ignore case and would accept a value put back as "V" or a key as "TREE";
      // the snapshot does not.
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

// Hands over its changes and arms `faults` at the registry seam as it hands over the last, so that
// the calls of that change fail, and those of the put-backs after it, but none before it.
class FaultAtLast final : public platform::ChangeSource {
 public:
  // The changes are held by reference and must outlive the source; the faults are its own.
  FaultAtLast(const std::vector<Change>& changes, std::vector<std::pair<Operation, int>> faults)
      : changes_(changes), faults_(std::move(faults)) {}
  // With three changes the faults are armed on the third call, when `taken_` is 2. Later calls
  // find `taken_` at 3, return null and arm nothing again. An empty list never arms them.
  const Change* Next() override {
    if (taken_ + 1 == changes_.size()) {
      for (const auto& [operation, count] : faults_) {
        store::testing::FailNext(operation, ERROR_DISK_FULL, count);
      }
    }
    return taken_ < changes_.size() ? &changes_[taken_++] : nullptr;
  }
  // Running out of changes is the normal end here, so the only failure a test sees is the one
  // injected.
  LSTATUS status() const override { return ERROR_SUCCESS; }

 private:
  const std::vector<Change>& changes_;
  std::vector<std::pair<Operation, int>> faults_;
  std::size_t taken_ = 0;
};

// The registry fails a call after changes of each kind were made: they are all put back; and when
// a put-back fails too, every other is still played, and the failure says what was not put back.
TEST_F(ChangesTest, RegistryFailurePutsBackEachKindOfChangeOrSaysWhatItCouldNot) {
#if !defined(_WIN32)
  GTEST_SKIP() << "a transaction that fails is never committed: there is nothing to put back";
#else
  // Rebuilds the starting state before each run. The deletions come first because a run whose
  // put-back fails leaves the tree altered; deleting a tree that is absent is no error.
  const std::vector<Change> stored = {
      {Kind::kDeleteTree, L"Tree", L"", REG_NONE, {}},
      {Kind::kDeleteTree, L"Kept", L"", REG_NONE, {}},
      {Kind::kDeleteTree, L"Old", L"", REG_NONE, {}},
      {Kind::kDeleteTree, L"Made", L"", REG_NONE, {}},
      {Kind::kDeleteTree, L"Other", L"", REG_NONE, {}},
      Set(L"Tree\\Leaf", L"v", L"before"),
      Set(L"Kept", L"w", L"kept"),
      Set(L"Old", L"x", L"old"),
      Set(L"Old\\Deep", L"v", L"old"),
  };
  struct Case {
    const char* what;
    Change earlier;
    Operation put_back;  // a call that putting it back makes, and the failing change does not
    const char* named;   // in what could not be put back
  } const cases[] = {
      {"a value set over another", Set(L"tree\\leaf", L"V", L"after"), Operation::kSetValue,
       "leaf"},
      {"a value deleted",
       {Kind::kDeleteValue, L"Kept", L"w", REG_NONE, {}},
       Operation::kSetValue,
       "\"w\""},
      {"a key made",
       {Kind::kCreateKey, L"Made\\Deep", L"", REG_NONE, {}},
       Operation::kDeleteKey,
       "Made"},
      {"a value set in a key made", Set(L"Made\\Deep", L"v", L"x"), Operation::kDeleteKey, "Made"},
      {"a tree deleted",
       {Kind::kDeleteTree, L"Old", L"", REG_NONE, {}},
       Operation::kSetValue,
       "Old"},
  };
  for (const Case& c : cases) {
    // The same change is tried first with a put-back that works, then with one that fails.
    for (bool put_back_fails : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (put_back_fails ? ", its put-back failing" : ""));
      ASSERT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, stored), ERROR_SUCCESS);
      const std::wstring before = Snapshot();
      // The last change's value cannot be stored.
      std::vector<std::pair<Operation, int>> faults = {{Operation::kSetValue, 1}};
      if (put_back_fails) {
        // Faults count calls of one operation. If the put-back also sets a value, the count goes
        // to 2: the first is used up by the last change, the second by the put-back. A key
        // deletion needs a fault of its own, as the failing change makes no such call.
        if (c.put_back == Operation::kSetValue) {
          faults[0].second = 2;
        } else {
          faults.push_back({c.put_back, 1});
        }
      }
      // Other is made first, and the single key deletion fault is meant for Made. This needs
      // put-backs to run from the newest change to the oldest, so that Made meets the fault and
      // Other is still removed.
      const std::vector<Change> changes = {
          {Kind::kCreateKey, L"Other", L"", REG_NONE, {}},
          c.earlier,
          Set(L"Kept", L"new", L"x"),
      };
      FaultAtLast source(changes, faults);
      std::size_t made = 99;
      platform::ChangesFailure failure{99, put_back_fails};  // both the opposite of what is due
      EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, source, &made, &failure),
                ERROR_DISK_FULL);
      // A fault left armed would spoil the snapshot below or the rebuilding of the next run.
      store::testing::ClearFaults();
      // Checked before this test opens a key itself, so the count has to be zero.
      EXPECT_EQ(store::testing::OpenHandleCount(), 0u) << "a put-back left a handle open";
      EXPECT_EQ(made, 0u);
      EXPECT_EQ(failure.index, 2u);
      EXPECT_EQ(failure.undone, !put_back_fails);
      std::string problem = platform::DescribeLastFailure(HKEY_CURRENT_USER);
      HKEY key = nullptr;
      // Holds in both runs: one failed put-back must not stop the others.
      EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Other", &key), ERROR_FILE_NOT_FOUND);
      if (put_back_fails) {
        EXPECT_NE(Snapshot(), before);
        EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
      } else {
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(problem, "");
      }
    }
  }
#endif
}

// Which changes of a source are made, each judged against what the changes before it left.
TEST_F(ChangesTest, SourceMakesOnlyTheChangesThatChangeSomething) {
  const std::vector<Change> stored = {
      {Kind::kDeleteTree, L"Base", L"", REG_NONE, {}},
      Set(L"Base", L"v", L"same"),
      {Kind::kCreateKey, L"Base\\Tree\\Leaf", L"", REG_NONE, {}},
  };
  // `made` counts changes that altered something. In the last case the deletion of Tree, the
  // creation of Leaf, the deletion of v and its setting count, 4 in all; the deletion of Leaf,
  // gone with Tree, and the second deletion of v do not.
  struct Case {
    const char* what;
    std::vector<Change> changes;
    std::size_t made;
  } const cases[] = {
      {"a value set to what it holds, in any case of its name", {Set(L"base", L"V", L"same")}, 0},
      {"the same data under another type",
       {{Kind::kSetValue, L"Base", L"v", REG_EXPAND_SZ, TextBytes(L"same")}},
       1},
      {"a value set twice alike", {Set(L"Base", L"v", L"new"), Set(L"Base", L"v", L"new")}, 1},
      {"keys that exist, and one that does not",
       {{Kind::kCreateKey, L"Base\\Tree", L"", REG_NONE, {}},
        {Kind::kCreateKey, L"Base\\Tree\\Leaf", L"", REG_NONE, {}},
        {Kind::kCreateKey, L"Base\\Tree\\Other", L"", REG_NONE, {}}},
       1},
      {"deletions of what is absent",
       {{Kind::kDeleteValue, L"Base", L"never", REG_NONE, {}},
        {Kind::kDeleteValue, L"Base\\Never", L"v", REG_NONE, {}},
        {Kind::kDeleteTree, L"Base\\Never", L"", REG_NONE, {}}},
       0},
      {"what an earlier change removed, made and removed again",
       {{Kind::kDeleteTree, L"Base\\Tree", L"", REG_NONE, {}},
        {Kind::kDeleteTree, L"Base\\Tree\\Leaf", L"", REG_NONE, {}},
        {Kind::kCreateKey, L"Base\\Tree\\Leaf", L"", REG_NONE, {}},
        {Kind::kDeleteValue, L"Base", L"v", REG_NONE, {}},
        {Kind::kDeleteValue, L"Base", L"v", REG_NONE, {}},
        Set(L"Base", L"v", L"same")},
       4},
  };
  for (const Case& c : cases) {
    // Deletes and rebuilds Base, so no case sees what an earlier one left.
    ASSERT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, stored), ERROR_SUCCESS) << c.what;
    platform::ListedChanges source(c.changes);
    std::size_t made = 99;
    EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, source, &made), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(made, c.made) << c.what;
  }
  // The last case removed both the value and the leaf key and made them again, so both must be
  // there at the end.
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Base", L"v", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"same");
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Base\\Tree\\Leaf", &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A source that fails part way leaves nothing changed and says how far it got.
TEST_F(ChangesTest, SourceThatFailsChangesNothing) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Kept", L"v", L"before"), ERROR_SUCCESS);
  // The first change sets what is already stored and alters nothing, but still takes up a position
  // in the source.
  const std::vector<Change> changes = {
      Set(L"Kept", L"v", L"before"),
      Set(L"Kept", L"v", L"after"),
      {Kind::kCreateKey, L"Made", L"", REG_NONE, {}},
      Set(L"a\\\\b", L"v", L"x"),
  };
  platform::ListedChanges source(changes);
  std::size_t made = 99;
  platform::ChangesFailure failure{99, false};
  EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, source, &made, &failure), ERROR_BAD_PATHNAME);
  // Two changes had taken effect before the failure; once they are undone the count is 0.
  EXPECT_EQ(made, 0u);
  // The index is the position in the source, counting the change that altered nothing: the bad
  // path is the fourth, index 3.
  EXPECT_EQ(failure.index, 3u);
  EXPECT_TRUE(failure.undone);
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Kept", L"v", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"before");
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Made", &key), ERROR_FILE_NOT_FOUND);
}

// Hands over its changes, then stops as a source does that cannot read its next one.
class StopsOnAnError final : public platform::ChangeSource {
 public:
  explicit StopsOnAnError(const std::vector<Change>& changes) : changes_(changes) {}
  const Change* Next() override { return changes_.Next(); }
  // A null from Next does not tell an end from a failure; this status does, and it must override
  // the changes already made.
  LSTATUS status() const override { return ERROR_READ_FAULT; }

 private:
  platform::ListedChanges changes_;
};

// A source that stops on an error fails the set, however many changes it gave before.
TEST_F(ChangesTest, SourceThatStopsOnAnErrorChangesNothing) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Tree\\Leaf", L"v", L"before"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Kept", L"w", L"kept"), ERROR_SUCCESS);
  const std::wstring before = Snapshot();
  struct Case {
    const char* what;
    std::vector<Change> changes;
  } const cases[] = {
      {"before any change", {}},
      {"after changes of every kind",
       {Set(L"Tree\\Leaf", L"v", L"after"),
        {Kind::kDeleteValue, L"Kept", L"w", REG_NONE, {}},
        {Kind::kCreateKey, L"Made\\Deep", L"", REG_NONE, {}},
        {Kind::kDeleteTree, L"Tree", L"", REG_NONE, {}},
        Set(L"Fresh", L"v", L"x")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopsOnAnError source(c.changes);
    std::size_t made = 99;
    platform::ChangesFailure failure{99, false};
    EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, source, &made, &failure), ERROR_READ_FAULT);
    EXPECT_EQ(made, 0u);
    // No single change is to blame, so the index is one past the last handed over: 0 for the empty
    // source, 5 for the full one.
    EXPECT_EQ(failure.index, c.changes.size());
    EXPECT_TRUE(failure.undone);
    EXPECT_EQ(Snapshot(), before);
  }
}

// A handle grants the rights it was opened with, whatever this process may do to the root.
TEST_F(ChangesTest, HandleGrantsTheRightsItWasOpenedWith) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Key", L"v", L"x"), ERROR_SUCCESS);
  struct Case {
    REGSAM opened;
    REGSAM asked;
    LSTATUS granted;
  } const cases[] = {
      {KEY_READ, KEY_QUERY_VALUE, ERROR_SUCCESS},
      {KEY_READ, KEY_SET_VALUE, ERROR_ACCESS_DENIED},
      {KEY_READ, KEY_READ | KEY_SET_VALUE, ERROR_ACCESS_DENIED},
      {KEY_READ | KEY_WRITE, KEY_SET_VALUE, ERROR_SUCCESS},
      {KEY_READ | KEY_WRITE, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY, ERROR_SUCCESS},
      {KEY_WRITE, KEY_QUERY_VALUE, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opened) + " asked " + std::to_string(c.asked));
    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Key", &key, c.opened), ERROR_SUCCESS);
    EXPECT_EQ(platform::CheckGranted(key, c.asked), c.granted);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
  // A root is the system's to decide.
  EXPECT_EQ(platform::CheckGranted(HKEY_CURRENT_USER, KEY_QUERY_VALUE), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace orvanta::testing
