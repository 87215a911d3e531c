// The profile-style helpers: single values and sub-key lists by path, without a key object,
// always in the machine root below the fixed profile base key.
#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"
#include "platform/registry.h"
#include "registry/process_strings.h"
#include "registry/value_io.h"
#include "registry/value_writes.h"

using orvanta::AtBoundary;
using orvanta::registry::ValueWrites;

namespace {

constexpr DWORD kAccess = KEY_READ | KEY_WRITE;

std::wstring ProfileKey(const wchar_t* key_path) {
  std::wstring path = orvanta::registry::kProfileBaseKey;
  if (key_path != nullptr) path += key_path;
  return path;
}

// The handle of the profile key, opened for reading and writing; closed on every path when it
// goes.
class ProfileKeyHandle {
 public:
  explicit ProfileKeyHandle(const wchar_t* key_path) {
    std::wstring path = ProfileKey(key_path);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, kAccess, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~ProfileKeyHandle() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  ProfileKeyHandle(const ProfileKeyHandle&) = delete;
  ProfileKeyHandle& operator=(const ProfileKeyHandle&) = delete;

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsExactlyText(DWORD type) { return type == REG_SZ; }

}  // namespace

int KGetPrivateProfileBin(const wchar_t* key_path, const wchar_t* name, void* buffer,
                          unsigned int* size) {
  return AtBoundary(0, [&] {
    ProfileKeyHandle key(key_path);
    if (key.get() == nullptr || size == nullptr || buffer == nullptr) return 0;
    DWORD capacity = *size;  // a DWORD is no unsigned int on Windows
    bool read = orvanta::registry::QueryBinary(key.get(), name, buffer, &capacity);
    *size = capacity;
    return read ? 1 : 0;
  });
}

int KGetPrivateProfileStr(const wchar_t* key_path, const wchar_t* name, CString& value) {
  return AtBoundary(0, [&] {
    ProfileKeyHandle key(key_path);
    if (key.get() == nullptr) return 0;
    // Exactly REG_SZ: an expandable text is refused here, unlike the key object's ReadStr.
    return orvanta::registry::QueryText(key.get(), name, IsExactlyText, value) ? 1 : 0;
  });
}

// The writes make the key with the value, in one commit.
int KWritePrivateProfileBin(const wchar_t* key_path, const wchar_t* name, void* data, int size) {
  if (size < 0 || (data == nullptr && size != 0)) return 0;
  return AtBoundary(0, [&] {
    ValueWrites writes(HKEY_LOCAL_MACHINE, ProfileKey(key_path));
    writes.Bin(name, data, static_cast<std::size_t>(size));
    return writes.Apply() == ERROR_SUCCESS ? 1 : 0;
  });
}

int KWritePrivateProfileStr(const wchar_t* key_path, const wchar_t* name, const wchar_t* text) {
  if (text == nullptr) return 0;
  return AtBoundary(0, [&] {
    ValueWrites writes(HKEY_LOCAL_MACHINE, ProfileKey(key_path));
    writes.Str(name, text);
    return writes.Apply() == ERROR_SUCCESS ? 1 : 0;
  });
}

int KEnumKeys(const wchar_t* key_path, CStringArray& names) {
  names.RemoveAll();
  // Memory that runs out ends the listing as any other failure does.
  AtBoundary([&] {
    ProfileKeyHandle key(key_path);
    if (key.get() != nullptr) orvanta::registry::ListSubKeyNames(key.get(), names);
  });
  return static_cast<int>(names.GetSize());
}
