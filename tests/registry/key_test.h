// Shared pieces of the key object's tests: a fixture that checks that no store handle outlives a
// test, and short forms for looking at the store without going through a key object.
#ifndef ORVANTA_TESTS_REGISTRY_KEY_TEST_H_
#define ORVANTA_TESTS_REGISTRY_KEY_TEST_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/store/hooks/testing.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

// Failure messages show a CString as its text.
inline void PrintTo(const CString& text, std::ostream* os) {
  *os << ::testing::PrintToString(std::wstring(text.GetString()));
}

namespace orvanta::testing {

// The product key below either root, where root-based key objects live by default.
inline constexpr wchar_t kProductKey[] = L"Software\\Kelvane\\Orvanta";

// kProductKey followed by `path`.
inline std::wstring Product(const std::wstring& path) {
  return std::wstring(kProductKey) + L"\\" + path;
}

// A fresh store, no fault armed at the end, and no store handle left open by the test: every
// handle a test opens itself, through the store or a key object, it closes again.
class KeyTest : public TempStoreTest {
 protected:
  void SetUp() override { baseline_ = store::testing::OpenHandleCount(); }
  void TearDown() override {
    store::testing::ClearFaults();
    EXPECT_EQ(store::testing::OpenHandleCount(), baseline_) << "a store handle was left open";
  }

  // Store handles open now beyond those open when the test started.
  long HeldHandles() const {
    return static_cast<long>(store::testing::OpenHandleCount()) - static_cast<long>(baseline_);
  }

 private:
  std::size_t baseline_ = 0;
};

inline bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (OpenKey(root, path.c_str(), &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The type and bytes of a value, read straight from the store.
struct Stored {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  Bytes data;
};

inline Stored StoredValue(HKEY root, const std::wstring& path, const wchar_t* name) {
  Stored stored;
  HKEY key = nullptr;
  stored.status = OpenKey(root, path.c_str(), &key);
  if (stored.status != ERROR_SUCCESS) return stored;
  stored.status = GetValue(key, name, &stored.type, &stored.data);
  RegCloseKey(key);
  return stored;
}

// Stores a value straight into the store, creating its key.
inline LONG StoreValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
                       const Bytes& data) {
  HKEY key = nullptr;
  if (LONG status = CreateKey(root, path.c_str(), &key)) return status;
  LONG status = SetBytes(key, name, type, data);
  RegCloseKey(key);
  return status;
}

// The text of a value as stored (REG_SZ or REG_EXPAND_SZ), or an empty text with a note when
// there is none.
inline std::wstring StoredText(HKEY root, const std::wstring& path, const wchar_t* name) {
  std::wstring text;
  if (ReadText(root, path.c_str(), name, &text) != ERROR_SUCCESS) return L"<no text value>";
  return text;
}

inline std::vector<std::wstring> StoredSubKeys(HKEY root, const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (OpenKey(root, path.c_str(), &key) != ERROR_SUCCESS) return {L"<no key>"};
  ListSubKeys(key, &names);
  RegCloseKey(key);
  return names;
}

inline std::vector<std::wstring> StoredValueNames(HKEY root, const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (OpenKey(root, path.c_str(), &key) != ERROR_SUCCESS) return {L"<no key>"};
  ListValues(key, &names);
  RegCloseKey(key);
  return names;
}

// The strings of a CStringArray, for comparing with a list.
inline std::vector<std::wstring> Strings(const CStringArray& list) {
  std::vector<std::wstring> strings;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) strings.emplace_back(list[i].GetString());
  return strings;
}

inline void Fill(CStringArray& list, const std::vector<std::wstring>& strings) {
  list.RemoveAll();
  for (const std::wstring& s : strings) list.Add(CString(s.c_str()));
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_REGISTRY_KEY_TEST_H_
