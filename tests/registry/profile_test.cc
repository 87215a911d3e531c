// The profile-style helpers: single values and sub-key lists in the machine root below the fixed
// product key, whatever the top registry key is.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/registry/key_test.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// Tests seed or inspect the store directly, call one of the K helpers, and compare its result with
// what the store itself holds, so a helper is not checked only against another helper. The base
// fixture checks after each test that no store handle stayed open; the HeldHandles checks inside
// the tests pin a leak to a place.
class ProfileTest : public KeyTest {
 protected:
  // The path is taken below the product key in the machine root. A failed assertion here returns
  // from Put only, so the test calling it goes on.
  static void Put(const wchar_t* path, const wchar_t* name, DWORD type, const Bytes& data) {
    ASSERT_EQ(StoreValue(HKEY_LOCAL_MACHINE, Product(path), name, type, data), ERROR_SUCCESS);
  }
  // Unlike Put, this takes the whole path below a given root, so that tests can also place keys
  // where the helpers must not look.
  static void MakeKey(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey(root, path.c_str(), &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(ProfileTest, EnumKeysListsBelowTheFixedProductKeyEvenAfterTheTopKeyMoved) {
  // Creating Gamma\Inner makes Gamma on the way. The list must name Gamma but not Inner, which
  // lies one level deeper, hence three names below.
  for (const wchar_t* device : {L"Devices\\Beta", L"Devices\\alpha", L"Devices\\Gamma\\Inner"}) {
    MakeKey(HKEY_LOCAL_MACHINE, Product(device));
  }
  // Two decoys: the first would be listed if the helper followed the moved top key, the second if
  // it looked in the user root.
  MakeKey(HKEY_LOCAL_MACHINE, L"Elsewhere\\Devices\\Decoy");
  MakeKey(HKEY_CURRENT_USER, Product(L"Devices\\In the user root"));
  SetTopRegistryKey(L"Elsewhere\\");

  CStringArray names;
  // Four old entries against three expected names: a helper that overwrote entries without
  // emptying the list first would leave one behind.
  Fill(names, {L"stale", L"entries", L"here", L"and more"});
  EXPECT_EQ(KEnumKeys(L"Devices", names), 3);
  // The order must be the store's own. The sorted comparison after it fixes the names themselves;
  // capitals sort before small letters, so alpha comes last.
  EXPECT_EQ(Strings(names), StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"Devices")));
  std::vector<std::wstring> sorted = Strings(names);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::wstring>{L"Beta", L"Gamma", L"alpha"}));
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ProfileTest, EnumKeysOfAMissingOrEmptyKeyGivesZeroAndAnEmptyList) {
  MakeKey(HKEY_LOCAL_MACHINE, Product(L"Empty"));
  MakeKey(HKEY_CURRENT_USER, Product(L"Only in the user root\\Sub"));
  // In turn: a missing key, a key whose parent is missing too, a key without sub-keys, and one
  // whose sub-key exists only under the other root.
  for (const wchar_t* path : {L"Missing", L"Missing\\Deeper", L"Empty", L"Only in the user root"}) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(path)));
    CStringArray names;
    Fill(names, {L"stale", L"entries"});
    EXPECT_EQ(KEnumKeys(path, names), 0);
    EXPECT_EQ(names.GetSize(), 0);
  }
  // Listing must not create the key it was asked about.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"Missing")));
}

TEST_F(ProfileTest, WriteStrCreatesTheMissingKeysAndGetStrReadsTheTextBack) {
  SetTopRegistryKey(L"Elsewhere\\");
  ASSERT_EQ(KWritePrivateProfileStr(L"New\\Deeper\\Path", L"Name", L"text"), 1);
  Stored stored = StoredValue(HKEY_LOCAL_MACHINE, Product(L"New\\Deeper\\Path"), L"Name");
  EXPECT_EQ(stored.type, REG_SZ);
  EXPECT_EQ(stored.data, TextBytes(L"text"));
  CString text;
  EXPECT_EQ(KGetPrivateProfileStr(L"New\\Deeper\\Path", L"Name", text), 1);
  EXPECT_EQ(text, L"text");

  ASSERT_EQ(KWritePrivateProfileStr(L"New\\Deeper\\Path", L"Name", L""), 1);
  // An empty text is stored as its two-byte terminator, not as a value of no bytes.
  EXPECT_EQ(StoredValue(HKEY_LOCAL_MACHINE, Product(L"New\\Deeper\\Path"), L"Name").data,
            Bytes({0, 0}));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Elsewhere"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software"));
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ProfileTest, GetStrTakesOnlyPlainTextUpToItsFirstZero) {
  // The texts with a zero inside are built with an explicit length, since a plain literal would
  // end at that zero. "ab\0cd" is stored whole and read back as "ab".
  struct Case {
    const char* what;
    const wchar_t* name;
    DWORD type;
    Bytes stored;
    int result;
    const wchar_t* text;
  } const cases[] = {
      {"text", L"t", REG_SZ, TextBytes(L"abc"), 1, L"abc"},
      {"zero inside", L"z", REG_SZ, TextBytes(std::wstring(L"ab\0cd", 5)), 1, L"ab"},
      {"expandable text", L"e", REG_EXPAND_SZ, TextBytes(L"%HOME%"), 0, L"untouched"},
      {"binary", L"b", REG_BINARY, TextBytes(L"abc"), 0, L"untouched"},
      {"double word", L"w", REG_DWORD, {1, 0, 0, 0}, 0, L"untouched"},
      {"string list", L"m", REG_MULTI_SZ, TextBytes(std::wstring(L"a\0", 2)), 0, L"untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(L"Profile", c.name, c.type, c.stored);
    // The preset text shows that a refused read leaves the caller's string as it was.
    CString text = L"untouched";
    EXPECT_EQ(KGetPrivateProfileStr(L"Profile", c.name, text), c.result);
    EXPECT_EQ(text, c.text);
  }
  CString text = L"untouched";
  EXPECT_EQ(KGetPrivateProfileStr(L"Profile", L"missing", text), 0);
  EXPECT_EQ(KGetPrivateProfileStr(L"Missing", L"t", text), 0);
  EXPECT_EQ(text, L"untouched");
  // The helpers never look in the user root.
  ASSERT_EQ(WriteText(HKEY_CURRENT_USER, Product(L"User").c_str(), L"t", L"mine"), ERROR_SUCCESS);
  EXPECT_EQ(KGetPrivateProfileStr(L"User", L"t", text), 0);
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ProfileTest, WriteBinStoresTheBytesAndGetBinTellsTheCapacityItNeeds) {
  unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes block(data, data + sizeof data);
  ASSERT_EQ(KWritePrivateProfileBin(L"Bin\\Path", L"b", data, 8), 1);
  Stored stored = StoredValue(HKEY_LOCAL_MACHINE, Product(L"Bin\\Path"), L"b");
  EXPECT_EQ(stored.type, REG_BINARY);
  EXPECT_EQ(stored.data, block);

  struct Case {
    unsigned int capacity;
    int result;
    bool filled;
  } const cases[] = {{0, 0, false}, {7, 0, false}, {8, 1, true}, {16, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    Bytes buffer(16, 0xEE);
    unsigned int size = c.capacity;
    EXPECT_EQ(KGetPrivateProfileBin(L"Bin\\Path", L"b", buffer.data(), &size), c.result);
    EXPECT_EQ(size, 8u);
    Bytes expected(16, 0xEE);
    // With capacity 7 not even a part is copied, and with 16 the last eight bytes keep their 0xEE.
    if (c.filled) std::copy(block.begin(), block.end(), expected.begin());
    EXPECT_EQ(buffer, expected);
  }
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ProfileTest, GetBinWithoutKeyBufferOrSizeFailsAndLeavesTheSizeAlone) {
  Put(L"Bin", L"b", REG_BINARY, {1, 2, 3});
  Put(L"Bin", L"t", REG_SZ, TextBytes(L"abc"));
  Bytes buffer(16, 0xEE);
  unsigned int size = 16;
  // A null buffer is no way to ask for the size: the call fails and size stays 16.
  EXPECT_EQ(KGetPrivateProfileBin(L"Bin", L"b", nullptr, &size), 0);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(KGetPrivateProfileBin(L"Bin", L"b", buffer.data(), nullptr), 0);
  EXPECT_EQ(KGetPrivateProfileBin(L"Missing", L"b", buffer.data(), &size), 0);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(buffer, Bytes(16, 0xEE));

  // A value of another type: 0, with its stored size.
  EXPECT_EQ(KGetPrivateProfileBin(L"Bin", L"t", buffer.data(), &size), 0);
  // Three letters and the terminator at two bytes each make 8. The value would have fitted in 16
  // bytes, so it is the type that is refused.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buffer, Bytes(16, 0xEE));
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ProfileTest, WriteBinRefusesANegativeSizeOrMissingData) {
  unsigned char data[] = {1, 2};
  EXPECT_EQ(KWritePrivateProfileBin(L"Bin", L"negative", data, -1), 0);
  EXPECT_EQ(KWritePrivateProfileBin(L"Bin", L"null", nullptr, 2), 0);
  // This status comes back whether the key or just the value is missing, so the test leaves open
  // whether a refused write creates the key.
  EXPECT_EQ(StoredValue(HKEY_LOCAL_MACHINE, Product(L"Bin"), L"negative").status,
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(StoredValue(HKEY_LOCAL_MACHINE, Product(L"Bin"), L"null").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(HeldHandles(), 0);
}

TEST_F(ProfileTest, WritesFailWhenTheStoreRefusesTheKeyOrTheValue) {
  unsigned char data[] = {1, 2};
  // A refusal at kSetValue comes when the key has already been opened, so the handle count below
  // shows that the failure path closes it too.
  for (Operation operation : {Operation::kCreateKey, Operation::kSetValue}) {
    SCOPED_TRACE(static_cast<int>(operation));
    store::testing::FailNext(operation, ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(KWritePrivateProfileStr(L"Refused", L"s", L"x"), 0);
    store::testing::FailNext(operation, ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(KWritePrivateProfileBin(L"Refused", L"b", data, 2), 0);
    EXPECT_NE(StoredValue(HKEY_LOCAL_MACHINE, Product(L"Refused"), L"s").status, ERROR_SUCCESS);
    EXPECT_NE(StoredValue(HKEY_LOCAL_MACHINE, Product(L"Refused"), L"b").status, ERROR_SUCCESS);
    EXPECT_EQ(HeldHandles(), 0);
  }
}

TEST_F(ProfileTest, ManyCallsOnEveryPathLeaveNoHandleOpen) {
  Put(L"Many", L"s", REG_SZ, TextBytes(L"text"));
  Put(L"Many", L"b", REG_BINARY, Bytes(8, 1));
  MakeKey(HKEY_LOCAL_MACHINE, Product(L"Many\\Sub"));
  unsigned char data[8] = {};
  // Results are ignored because the same calls run again under injected faults, where they may
  // differ; only the handle count matters. The calls share data, and the writes that succeed store
  // eight bytes again, so later rounds find a value of the same size.
  const std::function<void()> calls[] = {
      [] {
        CString s;
        KGetPrivateProfileStr(L"Many", L"s", s);
      },
      [] {
        CString s;
        KGetPrivateProfileStr(L"Many", L"b", s);
      },
      [] {
        CString s;
        KGetPrivateProfileStr(L"Missing", L"s", s);
      },
      [&data] {
        unsigned int size = sizeof data;
        KGetPrivateProfileBin(L"Many", L"b", data, &size);
      },
      [&data] {
        unsigned int size = 2;
        KGetPrivateProfileBin(L"Many", L"b", data, &size);
      },
      [&data] {
        unsigned int size = sizeof data;
        KGetPrivateProfileBin(L"Many", L"b", nullptr, &size);
        KGetPrivateProfileBin(L"Many", L"b", data, nullptr);
      },
      [] { KWritePrivateProfileStr(L"Many", L"s", L"text"); },
      [&data] { KWritePrivateProfileBin(L"Many", L"b", data, sizeof data); },
      [&data] { KWritePrivateProfileBin(L"Many", L"b", data, -1); },
      [] {
        CStringArray names;
        KEnumKeys(L"Many", names);
      },
      [] {
        CStringArray names;
        KEnumKeys(L"Missing", names);
      },
  };
  for (int round = 0; round < 20; ++round) {
    for (const auto& call : calls) call();
  }
  EXPECT_EQ(HeldHandles(), 0);
  for (int i = 0; i < store::kOperationCount; ++i) {
    // Closing is left out, as the count below relies on closes going through.
    if (static_cast<Operation>(i) == Operation::kCloseKey) continue;
    SCOPED_TRACE(i);
    for (const auto& call : calls) {
      store::testing::FailNext(static_cast<Operation>(i), ERROR_ACCESS_DENIED, 1);
      call();
      // A call that never reaches the chosen operation leaves its fault armed, and it would then
      // strike the next call.
      store::testing::ClearFaults();
      ASSERT_EQ(HeldHandles(), 0);
    }
  }
}

}  // namespace
}  // namespace orvanta::testing
