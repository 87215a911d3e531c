// The limit of key depth, counted from the root, whatever key a create starts from.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/store/tx/key_path.h"
#include "tests/support/store_helpers.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

using store::kMaxKeyDepth;

class StoreDepthTest : public TempStoreTest {};

// `levels` keys named `name`, one below the other.
std::wstring Chain(const std::wstring& name, std::size_t levels) {
  std::wstring path;
  for (std::size_t i = 0; i < levels; ++i) path += (i == 0 ? L"" : L"\\") + name;
  return path;
}

std::wstring Below(const std::wstring& path, const std::wstring& more) {
  if (path.empty()) return more;
  return more.empty() ? path : path + L"\\" + more;
}

TEST_F(StoreDepthTest, CreateRefusesKeysDeeperThanTheLimitBelowTheRoot) {
  struct Case {
    const char* what;
    std::size_t start;     // how deep the key is that the create starts from
    std::size_t levels;    // how many levels the create's path has
    std::size_t existing;  // how many of them are there already
    LONG status;
  } const cases[] = {
      {"the limit, from the root", 0, kMaxKeyDepth, 0, ERROR_SUCCESS},
      {"past the limit, from the root", 0, kMaxKeyDepth + 1, 0, ERROR_INVALID_PARAMETER},
      {"the limit, from a key 500 deep", 500, kMaxKeyDepth - 500, 0, ERROR_SUCCESS},
      {"past the limit, from a key 500 deep", 500, kMaxKeyDepth - 499, 0, ERROR_INVALID_PARAMETER},
      {"past the limit, all but the last key there", 500, kMaxKeyDepth - 499, kMaxKeyDepth - 500,
       ERROR_INVALID_PARAMETER},
      {"one below a key at the limit", kMaxKeyDepth, 1, 0, ERROR_INVALID_PARAMETER},
      {"the limit, half of it there", 500, kMaxKeyDepth - 500, 6, ERROR_SUCCESS},
      {"a key at the limit that is there", 500, kMaxKeyDepth - 500, kMaxKeyDepth - 500,
       ERROR_SUCCESS},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case grows its own branch of the tree, every key of it named after the case.
    const std::wstring name = L"Case" + std::to_wstring(++index);
    const std::wstring start = Chain(name, c.start);
    HKEY base = HKEY_CURRENT_USER;
    if (c.start > 0) {
      HKEY made = nullptr;
      ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, start.c_str(), &made), ERROR_SUCCESS);
      RegCloseKey(made);
      ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, start.c_str(), &base, KEY_READ | KEY_WRITE),
                ERROR_SUCCESS);
    }
    const std::wstring there = Chain(name, c.existing);
    if (c.existing > 0) {
      HKEY made = nullptr;
      ASSERT_EQ(CreateKey(base, there.c_str(), &made), ERROR_SUCCESS);
      RegCloseKey(made);
    }
    // The deepest key already there on the way, and what it holds before the create.
    const std::wstring last = Below(start, there);
    HKEY last_key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, last.c_str(), &last_key), ERROR_SUCCESS);
    std::vector<std::wstring> before;
    ListSubKeys(last_key, &before);

    const std::wstring path = Chain(name, c.levels);
    HKEY key = nullptr;
    LONG status = CreateKey(base, path.c_str(), &key);
    EXPECT_EQ(status, c.status);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    if (c.status == ERROR_SUCCESS) {
      // The deepest key opens from the root, and a create of it finds it.
      const std::wstring whole = Below(start, path);
      EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, whole.c_str(), &key), ERROR_SUCCESS);
      RegCloseKey(key);
      DWORD disposition = 0;
      EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, whole.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, &disposition),
                ERROR_SUCCESS);
      EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
      RegCloseKey(key);
    } else {
      std::vector<std::wstring> after;
      ListSubKeys(last_key, &after);
      EXPECT_EQ(after, before) << "a refused create changed the tree";
    }
    RegCloseKey(last_key);
    if (base != HKEY_CURRENT_USER) RegCloseKey(base);
  }
}

}  // namespace
}  // namespace orvanta::testing
