// The registry store's operations against a real hive in a temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using store::Operation;

// Checks the registry calls by their status codes and by what the hive holds afterwards. SetUp
// leaves one open handle, key_, on Software\Kelvane of the current user; it is the 1 that the
// handle counts below start from, and a test that opens further handles has to close them itself.
// A change or a refusal is usually followed by a read, an open or a listing, so that a call which
// returns the right status but leaves the wrong state still fails. Injected faults and the map
// size go through store::testing, outside the registry calls themselves.
class StoreTest : public TempStoreTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, L"Software\\Kelvane", &key_), ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    // Faults are armed through free functions, not through the fixture, so one that a test did not
    // use up could otherwise fail a call in a later test of the same process.
    store::testing::ClearFaults();
  }

  // Null until SetUp succeeds. gtest runs TearDown even after a fatal failure in SetUp, so
  // RegCloseKey can be handed this null.
  HKEY key_ = nullptr;
};

// The data is given as raw bytes, so the byte order shows: Number is 0x12345678 with its lowest
// byte first, and List is "a" and "b" in two-byte units, each with its terminator, plus one more
// terminator for the list, 10 bytes in all. Empty has to come back as a value with no bytes, not
// as a missing one.
TEST_F(StoreTest, ValuesRoundTripByteForByteWithTheirType) {
  struct Case {
    const wchar_t* name;
    DWORD type;
    Bytes data;
  } const cases[] = {
      {L"Text", REG_SZ, TextBytes(L"Orvanta 4.0")},
      {L"Expandable", REG_EXPAND_SZ, TextBytes(L"%HOME%\\data")},
      {L"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {L"Block", REG_BINARY, {0x00, 0xFF, 0x00, 0x80, 0x7F}},
      {L"List", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {L"Empty", REG_BINARY, {}},
      {L"", REG_SZ, TextBytes(L"the unnamed value")},
      {L"Odd", 0x1234, {1, 2, 3}},  // a type the store does not know is kept as it is
  };
  // All the cases stay in the same key, so they must differ in name; the empty name is a value of
  // its own beside the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.name)));
    ASSERT_EQ(SetBytes(key_, c.name, c.type, c.data), ERROR_SUCCESS);
    DWORD type = 0;
    Bytes read;
    ASSERT_EQ(GetValue(key_, c.name, &type, &read), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(read, c.data);
  }
}

// The size argument works both ways: the caller passes the room in the buffer in bytes and gets
// back the bytes the value needs. It must therefore be set again before a call that is meant to
// have a different amount of room.
TEST_F(StoreTest, QueryWithoutBufferGivesTypeAndSizeAndShortBufferGivesMoreData) {
  ASSERT_EQ(SetText(key_, L"Path", L"0123456789"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key_, L"Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 22u);  // UTF-16 with its terminator, whatever the size of wchar_t

  // One byte less than the 22 needed. The 0xAA fill shows that a refused read leaves the buffer
  // alone instead of filling it part way.
  Bytes buffer(21, 0xAA);
  size = 21;
  EXPECT_EQ(RegQueryValueExW(key_, L"Path", nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 22u);
  EXPECT_EQ(buffer, Bytes(21, 0xAA));

  buffer.assign(22, 0);
  // The size still holds the 22 that the refused call reported, which is exactly the room of the
  // new buffer: the usual way to ask, allocate and ask again.
  EXPECT_EQ(RegQueryValueExW(key_, L"Path", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(buffer, TextBytes(L"0123456789"));

  // Listed by index, a short data buffer still gets the name, the type and the size it needs.
  wchar_t name[16] = L"";
  // Counted in characters, not bytes: 16 is the room including the terminator, and the 4 that
  // comes back for "Path" leaves the terminator out.
  DWORD name_length = 16;
  // Cleared so that the REG_SZ checked below can only come from this call and not from the queries
  // above.
  type = 0;
  size = 21;
  buffer.assign(21, 0xAA);
  EXPECT_EQ(RegEnumValueW(key_, 0, name, &name_length, nullptr, &type, buffer.data(), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(std::wstring(name), L"Path");
  EXPECT_EQ(name_length, 4u);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 22u);
  EXPECT_EQ(buffer, Bytes(21, 0xAA));
}

TEST_F(StoreTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  HKEY child = nullptr;
  ASSERT_EQ(CreateKey(key_, L"Orvanta\\Global", &child), ERROR_SUCCESS);
  ASSERT_EQ(SetText(child, L"Mass Precision", L"4"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(child, L"MASS PRECISION", L"5"), ERROR_SUCCESS);  // replaces, keeps one value
  RegCloseKey(child);

  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"software\\KELVANE\\orvanta\\gLoBaL", &child),
            ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(ReadText(child, L"", L"mass precision", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"5");
  std::vector<std::wstring> names;
  // ERROR_NO_MORE_ITEMS is the good result of the listing helpers: the enumeration ran to its end.
  // Any other status means that it stopped early.
  EXPECT_EQ(ListValues(child, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(names, std::vector<std::wstring>({L"Mass Precision"}));  // the first spelling stays
  RegCloseKey(child);

  ASSERT_EQ(OpenKey(key_, L"", &child), ERROR_SUCCESS);
  // The same vector is used again, so the comparison below also relies on the helper replacing the
  // earlier names rather than adding to them.
  EXPECT_EQ(ListSubKeys(child, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(names, std::vector<std::wstring>({L"Orvanta"}));  // not re-spelt by later opens
  RegCloseKey(child);

  // Folding covers more than ASCII, and does not depend on the locale.
  ASSERT_EQ(WriteText(key_, L"\u00C4RGER", L"v", L"1"), ERROR_SUCCESS);
  EXPECT_EQ(ReadText(key_, L"\u00E4rger", L"V", &text), ERROR_SUCCESS);
}

TEST_F(StoreTest, CreateMakesTheWholePathAndReportsWhetherItDid) {
  HKEY child = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(key_, L"A\\B\\C", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &child,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(child);
  ASSERT_EQ(RegCreateKeyExW(key_, L"a\\b\\c", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &child,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(child);
  // One trailing backslash is accepted, unlike a leading or a doubled one, which
  // BadInputIsRefusedAndChangesNothing expects to be refused.
  for (const wchar_t* path : {L"A", L"A\\B", L"A\\B\\C", L"A\\B\\C\\"}) {
    EXPECT_EQ(OpenKey(key_, path, &child), ERROR_SUCCESS)
        << ::testing::PrintToString(std::wstring(path));
    RegCloseKey(child);
  }
}

TEST_F(StoreTest, OpenFindsOnlyWhatExistsAndCreatesNothing) {
  HKEY child = nullptr;
  EXPECT_EQ(OpenKey(key_, L"Missing\\Deeper", &child), ERROR_FILE_NOT_FOUND);
  // Asked after the deeper path on purpose: if that failed open had made its parent on the way,
  // this one would succeed.
  EXPECT_EQ(OpenKey(key_, L"Missing", &child), ERROR_FILE_NOT_FOUND);
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(GetValue(key_, L"Missing", &type, &data), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store::testing::OpenHandleCount(), 1u);  // only the fixture's own
}

TEST_F(StoreTest, BadInputIsRefusedAndChangesNothing) {
  // Both names are one character past their limit; LongestNamesAreAccepted covers the other side,
  // 255 and 16383.
  const std::wstring long_key(256, L'k');
  const std::wstring long_value(16384, L'v');
  HKEY out = nullptr;
  const HKEY garbage = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x12345678));
  HKEY closed = nullptr;
  ASSERT_EQ(OpenKey(key_, L"", &closed), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  const BYTE one[] = {1};
  wchar_t name[16];
  BYTE buffer[4];
  DWORD length = 16;
  DWORD size = 4;

  // The calls run while the array is initialised, from top to bottom, so every status is already
  // in place when the loop compares them. They share out, length and size, and a new case must not
  // depend on what an earlier one left there.
  struct Case {
    const char* what;
    LONG expected;
    LONG actual;
  } const cases[] = {
      {"empty component", ERROR_BAD_PATHNAME, CreateKey(key_, L"a\\\\b", &out)},
      {"leading backslash", ERROR_BAD_PATHNAME, CreateKey(key_, L"\\a", &out)},
      {"only a backslash", ERROR_BAD_PATHNAME, CreateKey(key_, L"\\\\", &out)},
      {"key name over 255", ERROR_INVALID_PARAMETER, CreateKey(key_, long_key.c_str(), &out)},
      {"deep key name over 255", ERROR_INVALID_PARAMETER,
       CreateKey(key_, (L"ok\\" + long_key).c_str(), &out)},
      {"value name over 16383", ERROR_INVALID_PARAMETER,
       RegSetValueExW(key_, long_value.c_str(), 0, REG_BINARY, one, 1)},
      {"null data with a size", ERROR_INVALID_PARAMETER,
       RegSetValueExW(key_, L"v", 0, REG_BINARY, nullptr, 4)},
      {"null result", ERROR_INVALID_PARAMETER, RegOpenKeyExW(key_, L"", 0, KEY_READ, nullptr)},
      {"open options", ERROR_INVALID_PARAMETER, RegOpenKeyExW(key_, L"", 7, KEY_READ, &out)},
      {"volatile key", ERROR_INVALID_PARAMETER,
       RegCreateKeyExW(key_, L"v", 0, nullptr, 1, KEY_WRITE, nullptr, &out, nullptr)},
      {"null delete path", ERROR_INVALID_PARAMETER, RegDeleteKeyW(key_, nullptr)},
      {"data without size", ERROR_INVALID_PARAMETER,
       RegQueryValueExW(key_, L"v", nullptr, nullptr, buffer, nullptr)},
      {"null name buffer", ERROR_INVALID_PARAMETER,
       RegEnumKeyExW(key_, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr)},
      {"null handle", ERROR_INVALID_HANDLE, OpenKey(nullptr, L"", &out)},
      {"made-up handle", ERROR_INVALID_HANDLE, SetBytes(garbage, L"v", REG_BINARY, {1})},
      {"closed handle", ERROR_INVALID_HANDLE,
       RegQueryValueExW(closed, L"v", nullptr, nullptr, nullptr, &size)},
      {"closed handle twice", ERROR_INVALID_HANDLE, RegCloseKey(closed)},
      {"enumerate made-up", ERROR_INVALID_HANDLE,
       RegEnumValueW(garbage, 0, name, &length, nullptr, nullptr, nullptr, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;

  std::vector<std::wstring> names;
  // Two of the refused paths begin with good components, "a" and "ok". The empty listing shows
  // that no leading part of a refused path is left behind.
  EXPECT_EQ(ListSubKeys(key_, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(ListValues(key_, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(store::testing::OpenHandleCount(), 1u);
}

// A path whose parent was just looked up is walked from there; it is still checked whole.
TEST_F(StoreTest, PathBelowAKeyLookedUpLatelyIsCheckedWhole) {
  HKEY out = nullptr;
  ASSERT_EQ(CreateKey(key_, L"A\\B", &out), ERROR_SUCCESS);
  RegCloseKey(out);
  std::wstring chain = L"d";
  // Adds 511 components to the first, so the chain is exactly 512 deep, the deepest path that is
  // accepted.
  for (int level = 1; level < 512; ++level) chain += L"\\d";
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, chain.c_str(), &out), ERROR_SUCCESS);
  RegCloseKey(out);
  for (const wchar_t* parent : {L"A", L"A\\"}) {
    ASSERT_EQ(OpenKey(key_, parent, &out), ERROR_SUCCESS);
    RegCloseKey(out);
  }
  // Makes the end of the chain the key looked up last. The case with one more "\d" is then a
  // single step below it, yet must be refused for its whole depth of 513, and as a bad parameter
  // rather than as a missing key.
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, chain.c_str(), &out), ERROR_SUCCESS);
  RegCloseKey(out);
  struct Case {
    const char* what;
    HKEY base;
    std::wstring path;
    LONG expected;
  } const cases[] = {
      {"the child", key_, L"A\\B", ERROR_SUCCESS},
      {"an empty component", key_, L"A\\\\B", ERROR_BAD_PATHNAME},
      {"a name over 255", key_, L"A\\" + std::wstring(256, L'k'), ERROR_INVALID_PARAMETER},
      {"a missing child", key_, L"A\\C", ERROR_FILE_NOT_FOUND},
      {"deeper than 512", HKEY_CURRENT_USER, chain + L"\\d", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenKey(c.base, c.path.c_str(), &out), c.expected) << c.what;
    // Only a successful open hands out a handle; after a refused one there is nothing to close.
    if (c.expected == ERROR_SUCCESS) RegCloseKey(out);
  }
  // Made after the parent was looked up: found.
  ASSERT_EQ(CreateKey(key_, L"A\\C", &out), ERROR_SUCCESS);
  RegCloseKey(out);
  // The cases above found this same path missing, so an absence seen earlier must not outlive the
  // creation of the key.
  EXPECT_EQ(OpenKey(key_, L"A\\C", &out), ERROR_SUCCESS);
  RegCloseKey(out);
}

TEST_F(StoreTest, LongestNamesAreAccepted) {
  const std::wstring key_name(255, L'K');
  const std::wstring value_name(16383, L'V');
  HKEY child = nullptr;
  ASSERT_EQ(CreateKey(key_, key_name.c_str(), &child), ERROR_SUCCESS);
  ASSERT_EQ(SetText(child, value_name.c_str(), L"x"), ERROR_SUCCESS);
  std::wstring text;
  // Reads with lower-case names what was written with upper-case ones, so folding has to hold over
  // the full length of both names.
  EXPECT_EQ(
      ReadText(key_, std::wstring(255, L'k').c_str(), std::wstring(16383, L'v').c_str(), &text),
      ERROR_SUCCESS);
  EXPECT_EQ(text, L"x");
  RegCloseKey(child);
}

TEST_F(StoreTest, HandleWithoutWriteAccessRefusesEveryChange) {
  ASSERT_EQ(SetText(key_, L"Kept", L"before"), ERROR_SUCCESS);
  HKEY reader = nullptr;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, L"Software\\Kelvane", &reader, KEY_READ), ERROR_SUCCESS);
  HKEY out = nullptr;
  EXPECT_EQ(SetText(reader, L"Kept", L"after"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(reader, L"Kept"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateKey(reader, L"New", &out), ERROR_ACCESS_DENIED);
  // Made through the writable handle, so that the refusal below is about access and not about a
  // missing key.
  ASSERT_EQ(CreateKey(key_, L"Child", &out), ERROR_SUCCESS);
  RegCloseKey(out);
  EXPECT_EQ(RegDeleteKeyW(reader, L"Child"), ERROR_ACCESS_DENIED);

  std::wstring text;
  EXPECT_EQ(ReadText(reader, L"", L"Kept", &text), ERROR_SUCCESS);  // still open and usable
  EXPECT_EQ(text, L"before");
  EXPECT_EQ(OpenKey(key_, L"Child", &out), ERROR_SUCCESS);
  RegCloseKey(out);
  EXPECT_EQ(OpenKey(key_, L"New", &out), ERROR_FILE_NOT_FOUND);

  // The reverse case: rights to write do not include rights to read.
  HKEY writer_only = nullptr;
  ASSERT_EQ(OpenKey(key_, L"", &writer_only, KEY_WRITE), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(writer_only, L"Kept", nullptr, nullptr, nullptr, &size),
            ERROR_ACCESS_DENIED);
  RegCloseKey(writer_only);
  RegCloseKey(reader);
}

TEST_F(StoreTest, DeletingKeysAndValues) {
  HKEY parent = nullptr, leaf = nullptr;
  ASSERT_EQ(CreateKey(key_, L"Parent\\Leaf", &leaf), ERROR_SUCCESS);
  ASSERT_EQ(SetText(leaf, L"Value", L"1"), ERROR_SUCCESS);
  ASSERT_EQ(OpenKey(key_, L"Parent", &parent, KEY_READ | KEY_WRITE), ERROR_SUCCESS);

  // A key with sub-keys stays, whole.
  EXPECT_EQ(RegDeleteKeyW(key_, L"Parent"), ERROR_ACCESS_DENIED);
  std::wstring text;
  EXPECT_EQ(ReadText(key_, L"Parent\\Leaf", L"Value", &text), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteValueW(leaf, L"value"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(leaf, L"Value"), ERROR_FILE_NOT_FOUND);
  // Put back so that the key holds a value when it is deleted. The key made again under the same
  // name must then list none.
  ASSERT_EQ(SetText(leaf, L"Value", L"2"), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(key_, L"parent\\LEAF"), ERROR_SUCCESS);
  HKEY out = nullptr;
  EXPECT_EQ(OpenKey(key_, L"Parent\\Leaf", &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(key_, L"Parent\\Leaf"), ERROR_FILE_NOT_FOUND);

  // The handle to the deleted key fails from now on; a key made again by the same name is new.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(leaf, L"Value", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetText(leaf, L"Value", L"3"), ERROR_KEY_DELETED);
  EXPECT_EQ(CreateKey(leaf, L"Below", &out), ERROR_KEY_DELETED);
  std::vector<std::wstring> names;
  EXPECT_EQ(ListValues(leaf, &names), ERROR_KEY_DELETED);
  ASSERT_EQ(CreateKey(key_, L"Parent\\Leaf", &out), ERROR_SUCCESS);
  EXPECT_EQ(ListValues(out, &names), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(names.empty());
  RegCloseKey(out);
  // Repeated now that the path exists again: the old handle belongs to the deleted key, not to its
  // name, and must not come back to life.
  EXPECT_EQ(RegQueryValueExW(leaf, L"Value", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);

  // An empty path deletes the key of the handle itself; a root cannot go.
  EXPECT_EQ(RegDeleteKeyW(parent, L"Leaf"), ERROR_SUCCESS);
  // Works only after Leaf is gone, because a key that still has sub-keys is refused.
  EXPECT_EQ(RegDeleteKeyW(parent, L""), ERROR_SUCCESS);
  EXPECT_EQ(OpenKey(key_, L"Parent", &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);
  RegCloseKey(parent);
  RegCloseKey(leaf);
}

TEST_F(StoreTest, HandlesAreCountedUntilClosed) {
  std::size_t before = store::testing::OpenHandleCount();
  std::vector<HKEY> keys(50);
  for (HKEY& k : keys) ASSERT_EQ(OpenKey(key_, L"", &k), ERROR_SUCCESS);
  EXPECT_EQ(store::testing::OpenHandleCount(), before + 50);
  for (HKEY k : keys) ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(store::testing::OpenHandleCount(), before);
  // A predefined root can be closed like any other key, although no open call returned it.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(StoreTest, InjectedFaultsFailTheNamedOperationOnly) {
  HKEY child = nullptr;
  ASSERT_EQ(OpenKey(key_, L"", &child), ERROR_SUCCESS);
  store::testing::FailNext(Operation::kCloseKey, ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  // ERROR_FILE_NOT_FOUND speaks of the value and so proves the handle is still good; a handle that
  // had been closed would give ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegQueryValueExW(child, L"v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
      << "a refused close keeps the handle";
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

  ASSERT_EQ(SetText(key_, L"v", L"kept"), ERROR_SUCCESS);
  // Armed for two calls: the writes of "v" and "w" use them up, and the write of "x" goes through.
  // Neither failed write may leave a trace, so "v" keeps its old text and "w" does not exist.
  store::testing::FailNext(Operation::kSetValue, ERROR_DISK_FULL, 2);
  EXPECT_EQ(SetText(key_, L"v", L"lost"), ERROR_DISK_FULL);
  EXPECT_EQ(SetText(key_, L"w", L"lost"), ERROR_DISK_FULL);
  EXPECT_EQ(SetText(key_, L"x", L"written"), ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(ReadText(key_, L"", L"v", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"kept");
  EXPECT_EQ(ReadText(key_, L"", L"w", &text), ERROR_FILE_NOT_FOUND);
}

TEST_F(StoreTest, FullHiveRefusesTheWriteAndKeepsWhatItHad) {
  // The fixture opened the user hive already; the machine hive opens with the small map.
  store::testing::SetMapSize(256 * 1024);
  // The first use of the machine hive here, so it has to come after the map size is set; a hive
  // that is already open is not affected.
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, L"Software\\Kelvane", L"Kept", L"before"), ERROR_SUCCESS);
  HKEY machine = nullptr;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, L"Software\\Kelvane", &machine), ERROR_SUCCESS);
  // At 512 KiB the value is twice the size of the whole 256 KiB map, so it cannot fit however the
  // space is used. It is written over "Kept" to show that a failed replacement leaves the old
  // value.
  Bytes big(512 * 1024, 0x5A);
  EXPECT_EQ(SetBytes(machine, L"Kept", REG_BINARY, big), ERROR_DISK_FULL);
  std::wstring text;
  EXPECT_EQ(ReadText(machine, L"", L"Kept", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"before");
  // A write that found no room must not block later ones that do fit.
  EXPECT_EQ(SetText(machine, L"Small", L"still fits"), ERROR_SUCCESS);
  RegCloseKey(machine);
}

}  // namespace
}  // namespace orvanta::testing
