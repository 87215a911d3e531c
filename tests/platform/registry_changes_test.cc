// A set of changes applied all or nothing: on Linux one transaction, on Windows the changes made
// in turn and put back on the first failure.
#include "platform/registry_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using platform::Change;
using Kind = platform::Change::Kind;

class ChangesTest : public TempStoreTest {};

Change Set(const wchar_t* path, const wchar_t* name, const std::wstring& text) {
  return Change{Kind::kSetValue, path, name, REG_SZ, TextBytes(text)};
}

TEST_F(ChangesTest, AppliesEveryKindOfChangeInOrder) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Old\\Deep\\Deeper", L"v", L"gone"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Kept", L"drop", L"gone"), ERROR_SUCCESS);
  HKEY deep = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Old\\Deep", &deep), ERROR_SUCCESS);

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
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"New\\Path", L"Text", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"replaced");
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Old", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadText(deep, L"Deeper", L"v", &text), ERROR_KEY_DELETED);
  std::vector<std::wstring> names;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Kept", &key), ERROR_SUCCESS);
  EXPECT_EQ(ListValues(key, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(names.empty());
  RegCloseKey(key);
  RegCloseKey(deep);
}

TEST_F(ChangesTest, OneBadChangeLeavesEverythingAsItWas) {
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Tree\\Leaf", L"v", L"before"), ERROR_SUCCESS);
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, L"Kept", L"w", L"kept"), ERROR_SUCCESS);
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
  for (const Case& c : cases) {
    std::vector<Change> changes = {
        Set(L"Tree\\Leaf", L"v", L"after"),
        {Kind::kDeleteTree, L"Tree", L"", REG_NONE, {}},
        Set(L"Fresh", L"v", L"x"),
        {Kind::kCreateKey, L"Made\\Deep", L"", REG_NONE, {}},
        {Kind::kDeleteValue, L"Kept", L"w", REG_NONE, {}},
        Set(L"Kept", L"new", L"x"),
        c.bad,
        Set(L"Later", L"v", L"x"),
    };
    std::size_t failed = 99;
    EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, changes, &failed), c.status) << c.what;
    EXPECT_EQ(failed, 6u) << c.what;
    std::wstring text;
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Tree\\Leaf", L"v", &text), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(text, L"before") << c.what;
    HKEY key = nullptr;
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Fresh", &key), ERROR_FILE_NOT_FOUND) << c.what;
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Made", &key), ERROR_FILE_NOT_FOUND) << c.what;
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Kept", L"w", &text), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(text, L"kept") << c.what;
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Kept", L"new", &text), ERROR_FILE_NOT_FOUND) << c.what;
  }
}

// Which changes of a source are made, each judged against what the changes before it left.
TEST_F(ChangesTest, SourceMakesOnlyTheChangesThatChangeSomething) {
  const std::vector<Change> stored = {
      {Kind::kDeleteTree, L"Base", L"", REG_NONE, {}},
      Set(L"Base", L"v", L"same"),
      {Kind::kCreateKey, L"Base\\Tree\\Leaf", L"", REG_NONE, {}},
  };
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
    ASSERT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, stored), ERROR_SUCCESS) << c.what;
    platform::ListedChanges source(c.changes);
    std::size_t made = 99;
    EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, source, &made), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(made, c.made) << c.what;
  }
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
  const std::vector<Change> changes = {
      Set(L"Kept", L"v", L"before"),
      Set(L"Kept", L"v", L"after"),
      {Kind::kCreateKey, L"Made", L"", REG_NONE, {}},
      Set(L"a\\\\b", L"v", L"x"),
  };
  platform::ListedChanges source(changes);
  std::size_t made = 99, failed = 99;
  EXPECT_EQ(platform::ApplyChanges(HKEY_CURRENT_USER, source, &made, &failed), ERROR_BAD_PATHNAME);
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(failed, 3u);
  std::wstring text;
  EXPECT_EQ(ReadText(HKEY_CURRENT_USER, L"Kept", L"v", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"before");
  HKEY key = nullptr;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, L"Made", &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace orvanta::testing
