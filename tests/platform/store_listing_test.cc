// Listing sub-keys and values by index and whole, and values read ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/text/utf16.h"
#include "tests/support/child_process.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

// Fills one key of the user hive and reads it back by index, as whole listings and through values
// read ahead, checking order, spelling, limits and freshness. SetUp creates the key and leaves it
// open in key_, which the tests share until TearDown closes it. The listing by index is the
// reference for ListNames, which hands the same names to a sink. Where a test changes the key
// between two reads, something has been read before the change, so that an outdated answer would
// show.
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
  // Folding to lower case would put '_' (0x5F) ahead of 'a' (0x61) and list _under first; folding
  // to upper case puts it behind 'Z' (0x5A). ALPHA is a prefix of ALPHABET, so the shorter name
  // comes first.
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
  // A null data pointer asks for the type and size alone. The size counts bytes with the
  // terminator: "x" is two UTF-16 units, so 4, while length counts characters without it.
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
  // Length goes in as the room and comes out as the name's length: 5 holds abcd and its
  // terminator, and 4 comes back. It is therefore set again before the next call.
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
  // Index 1 was c and is b once b is added, so an answer from the listing as the first call found
  // it would be wrong.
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
  // Starting at 10000 keeps the numbers at five digits, key10000 to key10699, so name order is
  // number order and the list needs no sorting; key10 would sort ahead of key2.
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
  // These names are 242 units long and out of order, so comparing their first 240 units alone
  // could not put them right.
  for (wchar_t last : std::wstring(L"zyxabcmnoq")) expected.push_back(prefix + last);
  expected.push_back(std::wstring(240, L'p'));
  // Its unit 242 is another p, which places it between the names ending in o and q.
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
  // These two names differ in their last unit alone. The larger is stored first, so a lookup that
  // took the first name with that long prefix could give 2 where 1 is asked for.
  ASSERT_EQ(SetText(key_, (long_value + L"2").c_str(), L"2"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key_, (long_value + L"1").c_str(), L"1"), ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(ReadText(key_, L"", (long_value + L"1").c_str(), &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"1");
  EXPECT_EQ(ReadText(key_, L"", (long_value + L"3").c_str(), &text), ERROR_FILE_NOT_FOUND);
}

// Collects a whole listing; `stop_after` names end it early.
class CollectingSink final : public platform::NameSink {
 public:
  explicit CollectingSink(std::size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}
  void Expect(std::size_t count) override { expected = count; }
  // The name is kept before the count is checked, so a stop_after of 3 keeps three names and ends
  // the listing with the third; even 0 would keep one.
  bool Take(const wchar_t* name, std::size_t length) override {
    names.emplace_back(name, length);
    return names.size() < stop_after_;
  }
  std::size_t expected = 0;
  std::vector<std::wstring> names;

 private:
  std::size_t stop_after_;
};

TEST_F(ListingTest, WholeListingsGiveWhatListingByIndexGives) {
  const std::wstring shared(241, L'p');  // names that sort beyond what an index key holds
  std::vector<std::wstring> names = {L"beta",       L"Alpha",      L"_under", L"\U0001F600smile",
                                     shared + L"z", shared + L"a", L"GAMMA"};
  for (int i = 0; i < 300; ++i) names.push_back(L"n" + std::to_wstring(1000 + i));  // > a chunk
  AddKeys(names);
  for (const std::wstring& name : names)
    ASSERT_EQ(SetText(key_, name.c_str(), L"x"), ERROR_SUCCESS);
  struct Case {
    platform::Listed what;
    LONG (*by_index)(HKEY, std::vector<std::wstring>*);
  };
  for (const Case& c : {Case{platform::Listed::kSubKeys, ListSubKeys},
                        Case{platform::Listed::kValues, ListValues}}) {
    std::vector<std::wstring> indexed;
    ASSERT_EQ(c.by_index(key_, &indexed), ERROR_NO_MORE_ITEMS);
    CollectingSink whole;
    EXPECT_EQ(platform::ListNames(key_, c.what, 511, whole), ERROR_SUCCESS);
    EXPECT_EQ(whole.names, indexed);
    EXPECT_EQ(whole.expected, indexed.size());
    CollectingSink stopped(3);
    // A sink that stops the listing is no failure: the status is success, with the first three
    // names in order.
    EXPECT_EQ(platform::ListNames(key_, c.what, 511, stopped), ERROR_SUCCESS);
    EXPECT_EQ(stopped.names, std::vector<std::wstring>(indexed.begin(), indexed.begin() + 3));
  }
}

TEST_F(ListingTest, WholeListingEndsBeforeANameLongerThanAllowedAndChecksItsHandle) {
  AddKeys({L"a", std::wstring(20, L'b'), L"c"});
  CollectingSink sink;
  // The limit is one short of the 20-letter name. The a before it has been handed over and the c
  // after it is not, so the names taken are an unbroken beginning of the listing.
  EXPECT_EQ(platform::ListNames(key_, platform::Listed::kSubKeys, 19, sink), ERROR_MORE_DATA);
  EXPECT_EQ(sink.names, std::vector<std::wstring>{L"a"});

  HKEY values_only = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"List", &values_only, KEY_QUERY_VALUE), ERROR_SUCCESS);
  CollectingSink refused;
  // Listing sub-keys needs a right that KEY_QUERY_VALUE does not include, while listing values
  // needs just that one.
  EXPECT_EQ(platform::ListNames(values_only, platform::Listed::kSubKeys, 511, refused),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(platform::ListNames(values_only, platform::Listed::kValues, 511, refused),
            ERROR_SUCCESS);
  RegCloseKey(values_only);
  EXPECT_EQ(platform::ListNames(values_only, platform::Listed::kValues, 511, refused),
            ERROR_INVALID_HANDLE);
  EXPECT_TRUE(refused.names.empty());
}

// Values read ahead answer as lookups would, and never outlive a change, whoever makes it.
TEST_F(ListingTest, ValuesReadAheadAnswerAsLookupsAndFollowEveryChange) {
  const std::wstring large(2000, L'L');  // larger than what is held: looked up
  ASSERT_EQ(SetText(key_, L"Small", L"one"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key_, L"Large", large), ERROR_SUCCESS);
  // Through the handle that was read ahead, as a key object reads its values.
  auto read = [this](const wchar_t* name, std::wstring* text) {
    DWORD type = 0;
    Bytes data;
    LONG status = GetValue(key_, name, &type, &data);
    // Stored text ends in a terminator, which going through c_str() drops. On failure the caller's
    // text is left as it was.
    if (status == ERROR_SUCCESS)
      *text = std::wstring(text::ToWide(text::FromUtf16LeBytes(data.data(), data.size())).c_str());
    return status;
  };
  struct Case {
    const wchar_t* name;
    LONG status;
    std::wstring text;
  };
  // SMALL asks whether names match without regard to case, Large whether a value too big to be
  // held is still found, and Missing whether an absent value is reported as absent.
  const std::vector<Case> before = {{L"Small", ERROR_SUCCESS, L"one"},
                                    {L"SMALL", ERROR_SUCCESS, L"one"},
                                    {L"Large", ERROR_SUCCESS, large},
                                    {L"Missing", ERROR_FILE_NOT_FOUND, L""}};
  ASSERT_EQ(platform::ReadValuesAhead(key_), ERROR_SUCCESS);
  for (const Case& c : before) {
    std::wstring text;  // left empty by a failed read
    EXPECT_EQ(read(c.name, &text), c.status) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }

  // A change by this process, then one by another: each is seen by the next read.
  ASSERT_EQ(platform::ReadValuesAhead(key_), ERROR_SUCCESS);
  // Missing was absent when the values were read ahead, so an absence kept from then would answer
  // here that there is no such value.
  ASSERT_EQ(SetText(key_, L"Missing", L"now"), ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(read(L"Missing", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"now");
  // Read ahead again, or the next read could pass by looking the value up afresh, without testing
  // what was kept.
  ASSERT_EQ(platform::ReadValuesAhead(key_), ERROR_SUCCESS);
  ASSERT_EQ(RunInChild([] { return WriteText(HKEY_CURRENT_USER, L"List", L"Small", L"two"); }), 0);
  EXPECT_EQ(read(L"Small", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"two");

  ASSERT_EQ(platform::ReadValuesAhead(key_), ERROR_SUCCESS);
  ASSERT_EQ(
      RunInChild([] { return RegDeleteKeyW(HKEY_CURRENT_USER, L"List") == ERROR_SUCCESS ? 0 : 1; }),
      0);
  // The handle outlives its key: both calls report the deletion and not a missing value, even
  // though Small had been read ahead.
  EXPECT_EQ(read(L"Small", &text), ERROR_KEY_DELETED);
  EXPECT_EQ(platform::ReadValuesAhead(key_), ERROR_KEY_DELETED);
}

}  // namespace
}  // namespace orvanta::testing
