#include "platform/testing/scratch_roots_windows.h"

#include <windows.h>

namespace orvanta::platform::testing {
namespace {

// Points `root` at the key `name` below `folder`, made empty, below the real user root.
bool Redirect(HKEY root, const std::wstring& folder, const wchar_t* name) {
  std::wstring path = folder + L"\\" + name;
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  HKEY scratch = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &scratch, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool redirected = RegOverridePredefKey(root, scratch) == ERROR_SUCCESS;
  // The redirection holds a handle of its own.
  RegCloseKey(scratch);
  return redirected;
}

}  // namespace

std::wstring ScratchFolder(const wchar_t* owner, unsigned long process) {
  return std::wstring(L"Software\\Kelvane\\") + owner + L"\\" + std::to_wstring(process);
}

bool RedirectRoots(const std::wstring& folder) {
  // The machine root first: its scratch key is made below the real user root.
  bool machine = Redirect(HKEY_LOCAL_MACHINE, folder, L"machine");
  bool user = Redirect(HKEY_CURRENT_USER, folder, L"user");
  return machine && user;
}

void RestoreRoots(const std::wstring& folder) {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, folder.c_str());
}

}  // namespace orvanta::platform::testing
