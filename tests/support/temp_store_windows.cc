#include <windows.h>

#include <string>

#include "platform/testing/scratch_roots_windows.h"
#include "tests/support/temp_store.h"

namespace orvanta::testing {
namespace {

// Below the real HKEY_CURRENT_USER: one folder of scratch keys per test process.
std::wstring ScratchKey(unsigned long process = GetCurrentProcessId()) {
  return platform::testing::ScratchFolder(L"OrvantaTests", process);
}

}  // namespace

TempStoreTest::TempStoreTest() {
  if (!platform::testing::RedirectRoots(ScratchKey())) {
    ADD_FAILURE() << "cannot redirect a root to a scratch key";
  }
}

TempStoreTest::~TempStoreTest() { RemoveScratchKeys(); }

void RemoveScratchKeys() { platform::testing::RestoreRoots(ScratchKey()); }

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
