// Shared pieces of the settings tests: the fixture and short forms for storing and looking at
// settings straight in the store, independent of the code under test.
#ifndef ORVANTA_TESTS_SETTINGS_SETTINGS_TEST_H_
#define ORVANTA_TESTS_SETTINGS_SETTINGS_TEST_H_

#include <gtest/gtest.h>

#include <string>

#include "orvanta/settings.h"
#include "tests/registry/key_test.h"

namespace orvanta::testing {

// A fresh store, no store handle left open by a test, no fault left armed.
class SettingsTest : public KeyTest {};

// Where a settings row lives: a root and a key path relative to the product key.
struct Place {
  HKEY root;
  const wchar_t* key;
};

inline const Place kUserGlobal{HKEY_CURRENT_USER, L"Global"};
inline const Place kMachineGlobal{HKEY_LOCAL_MACHINE, L"Global"};

// The text stored under `value` in `place`, or "<no text value>".
inline std::wstring StoredAt(Place place, const wchar_t* value) {
  return StoredText(place.root, Product(place.key), value);
}

// Stores `text` as REG_SZ under `value` in `place`, creating the key.
inline void Store(Place place, const wchar_t* value, const std::wstring& text) {
  ASSERT_EQ(WriteText(place.root, Product(place.key).c_str(), value, text), ERROR_SUCCESS);
}

// The other root, where a setting must not be found.
inline HKEY OtherRoot(HKEY root) {
  return root == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

inline void StoreProductPath(const std::wstring& path) {
  Store(kMachineGlobal, L"Orvanta Path", path);
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SETTINGS_SETTINGS_TEST_H_
