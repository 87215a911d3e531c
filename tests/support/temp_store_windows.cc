#include <windows.h>

#include <string>

#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

// Below the real HKEY_CURRENT_USER: one folder of scratch keys per test process.
std::wstring ScratchKey(unsigned long process = GetCurrentProcessId()) {
  return L"Software\\Kelvane\\OrvantaTests\\" + std::to_wstring(process);
}

// The scratch key that stands for `root`, made empty.
HKEY FreshScratch(const wchar_t* name) {
  std::wstring path = ScratchKey() + L"\\" + name;
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

void Redirect(HKEY root, const wchar_t* name) {
  HKEY scratch = FreshScratch(name);
  if (scratch == nullptr || RegOverridePredefKey(root, scratch) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot redirect a root to a scratch key";
  }
  // The redirection holds a handle of its own.
  if (scratch != nullptr) RegCloseKey(scratch);
}

}  // namespace

TempStoreTest::TempStoreTest() {
  // The machine root first: its scratch key is made below the real user root.
  Redirect(HKEY_LOCAL_MACHINE, L"machine");
  Redirect(HKEY_CURRENT_USER, L"user");
}

TempStoreTest::~TempStoreTest() { RemoveScratchKeys(); }

void RemoveScratchKeys() {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, ScratchKey().c_str());
}

bool UseScratchKeysOf(unsigned long test_process) {
  // Both are opened before either root is redirected: they lie below the real user root.
  HKEY machine = nullptr, user = nullptr;
  std::wstring scratch = ScratchKey(test_process);
  bool opened = RegOpenKeyExW(HKEY_CURRENT_USER, (scratch + L"\\machine").c_str(), 0,
                              KEY_ALL_ACCESS, &machine) == ERROR_SUCCESS &&
                RegOpenKeyExW(HKEY_CURRENT_USER, (scratch + L"\\user").c_str(), 0, KEY_ALL_ACCESS,
                              &user) == ERROR_SUCCESS;
  bool redirected = opened && RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine) == ERROR_SUCCESS &&
                    RegOverridePredefKey(HKEY_CURRENT_USER, user) == ERROR_SUCCESS;
  // The redirections hold handles of their own.
  if (machine != nullptr) RegCloseKey(machine);
  if (user != nullptr) RegCloseKey(user);
  return redirected;
}

}  // namespace orvanta::testing
