/*
 * Checks device names and joins them to parent keys; the joins check nothing themselves, so an
 * outside name must pass the check first.
 */
#include "devices/device_keys.h"

#include <cwchar>

#include "orvanta/regkey.h"

namespace orvanta::devices {
namespace {

constexpr int kMaxKeyNameLength = 255;

}  // namespace

bool IsDeviceName(const CString& name) {
  int length = name.GetLength();
  // wcslen stops at the first zero character: L"a\0b" held at length 3 counts as 1, so the name is
  // refused.
  return length > 0 && length <= kMaxKeyNameLength &&
         std::wcslen(name.GetString()) == static_cast<std::size_t>(length) && name.Find(L'\\') < 0;
}

CString DeviceKeyPath(const CString& name) { return CString(kDevicesKey) + L'\\' + name; }

CString ConfigEntryPath(const CString& name) { return CString(kCurrentConfigKey) + L'\\' + name; }

bool MachineKeyExists(const wchar_t* path) {
  CKRegKey key(HKEY_LOCAL_MACHINE, path, 0, 0);
  return key.IsValid() != 0;
}

}  // namespace orvanta::devices
