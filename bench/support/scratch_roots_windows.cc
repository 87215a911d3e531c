#include <windows.h>

#include <string>

#include "bench/support/scratch_roots.h"

namespace orvanta::bench {
namespace {

std::wstring ScratchKey() {
  return L"Software\\Kelvane\\OrvantaBench\\" + std::to_wstring(GetCurrentProcessId());
}

// Points `root` at the scratch key `name`, made empty, below the real user root.
bool Redirect(HKEY root, const wchar_t* name) {
  std::wstring path = ScratchKey() + L"\\" + name;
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

ScratchRoots::ScratchRoots() {
  // The machine root first: its scratch key is made below the real user root.
  ok_ = Redirect(HKEY_LOCAL_MACHINE, L"machine") && Redirect(HKEY_CURRENT_USER, L"user");
}

ScratchRoots::~ScratchRoots() {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, ScratchKey().c_str());
}

}  // namespace orvanta::bench
