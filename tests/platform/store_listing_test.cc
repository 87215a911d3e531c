// Listing sub-keys and values by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

class ListingTest : public TempStoreTest {
 protected:
  void SetUp() override { ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, L"List", &key_), ERROR_SUCCESS); }
  void TearDown() override { RegCloseKey(key_); }

  void AddKeys(const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) {
      HKEY child = nullptr;
      ASSERT_EQ(CreateKey(key_, name.c_str(), &child), ERROR_SUCCESS);
      RegCloseKey(child);
    }
  }

  HKEY key_ = nullptr;
};

TEST_F(ListingTest, SubKeysComeInCaseInsensitiveOrderWithTheirOwnSpelling) {
  AddKeys({L"beta", L"Alpha", L"_under", L"GAMMA", L"alphabet", L"Zeta", L"\U0001F600smile"});
  std::vector<std::wstring> names;
  EXPECT_EQ(ListSubKeys(key_, &names), ERROR_NO_MORE_ITEMS);
  // Upper-case order, as the Windows registry lists them: '_' sorts after the letters.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"alphabet", L"beta", L"GAMMA", L"Zeta",
                                              L"_under", L"\U0001F600smile"}));
}

TEST_F(ListingTest, ValuesListInNameOrderToo) {
  for (const wchar_t* name : {L"b", L"A", L"c"})
    ASSERT_EQ(SetText(key_, name, L"x"), ERROR_SUCCESS);
  std::vector<std::wstring> names;
  EXPECT_EQ(ListValues(key_, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"b", L"c"}));

  wchar_t name[8];
  DWORD length = 8, type = 0, size = 0;
  ASSERT_EQ(RegEnumValueW(key_, 1, name, &length, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(name, length), L"b");
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 4u);
}

TEST_F(ListingTest, NameThatDoesNotFitLeavesTheBufferAlone) {
  AddKeys({L"abcd"});
  wchar_t name[8];
  std::fill(std::begin(name), std::end(name), L'#');
  DWORD length = 4;  // four characters but no room for the terminator
  EXPECT_EQ(RegEnumKeyExW(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(std::wstring(name, 8), std::wstring(8, L'#'));
  length = 5;
  EXPECT_EQ(RegEnumKeyExW(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::wstring(name), L"abcd");
  length = 8;
  EXPECT_EQ(RegEnumKeyExW(key_, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyExW(key_, 1000, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
}

TEST_F(ListingTest, ListingFollowsChangesMadeBetweenCalls) {
  AddKeys({L"a", L"c"});
  wchar_t name[8];
  DWORD length = 8;
  ASSERT_EQ(RegEnumKeyExW(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  AddKeys({L"b"});
  length = 8;
  ASSERT_EQ(RegEnumKeyExW(key_, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(name), L"b");
  ASSERT_EQ(RegDeleteKeyW(key_, L"c"), ERROR_SUCCESS);
  length = 8;
  EXPECT_EQ(RegEnumKeyExW(key_, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
}

TEST_F(ListingTest, ManyKeysListCompletelyInOrderAcrossReadChunks) {
  std::vector<std::wstring> expected;
  for (int i = 0; i < 700; ++i) expected.push_back(L"key" + std::to_wstring(10000 + i));
  HKEY child = nullptr;
  for (const std::wstring& name : expected) {
    ASSERT_EQ(CreateKey(key_, name.c_str(), &child), ERROR_SUCCESS);
    RegCloseKey(child);
  }
  std::vector<std::wstring> names;
  EXPECT_EQ(ListSubKeys(key_, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(names, expected);
}

TEST_F(ListingTest, NamesLongerThanTheIndexPrefixStillSortByFullName) {
  // Names that share their first 240 units differ only beyond what an index key holds.
  const std::wstring prefix(241, L'p');
  std::vector<std::wstring> expected;
  for (wchar_t last : std::wstring(L"zyxabcmnoq")) expected.push_back(prefix + last);
  expected.push_back(std::wstring(240, L'p'));
  expected.push_back(std::wstring(255, L'p'));
  AddKeys(expected);
  std::sort(expected.begin(), expected.end());
  std::vector<std::wstring> names;
  EXPECT_EQ(ListSubKeys(key_, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(names, expected);
  for (const std::wstring& name : expected) {
    HKEY child = nullptr;
    EXPECT_EQ(OpenKey(key_, name.c_str(), &child), ERROR_SUCCESS);
    RegCloseKey(child);
  }
  HKEY missing = nullptr;
  EXPECT_EQ(OpenKey(key_, (prefix + L"k").c_str(), &missing), ERROR_FILE_NOT_FOUND);

  const std::wstring long_value(16000, L'v');
  ASSERT_EQ(SetText(key_, (long_value + L"2").c_str(), L"2"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key_, (long_value + L"1").c_str(), L"1"), ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(ReadText(key_, L"", (long_value + L"1").c_str(), &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"1");
  EXPECT_EQ(ReadText(key_, L"", (long_value + L"3").c_str(), &text), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace orvanta::testing
