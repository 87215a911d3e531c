// The profile-style helpers: single values and sub-key lists by path, without a key object,
// always in the machine root below the fixed profile base key.
#include <vector>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/text/utf16.h"
#include "registry/process_strings.h"

namespace {

constexpr DWORD kAccess = KEY_READ | KEY_WRITE;
constexpr DWORD kNameBufferLength = 512;
wchar_t g_no_class[] = L"";

std::wstring ProfileKey(const wchar_t* key_path) {
  std::wstring path = orvanta::registry::kProfileBaseKey;
  if (key_path != nullptr) path += key_path;
  return path;
}

// The handle of the profile key, opened (or created) for reading and writing; closed on every
// path when it goes.
class ProfileKeyHandle {
 public:
  ProfileKeyHandle(const wchar_t* key_path, bool create) {
    std::wstring path = ProfileKey(key_path);
    LONG status = create
                      ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, g_no_class,
                                        REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key_, nullptr)
                      : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, kAccess, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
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

}  // namespace

int KGetPrivateProfileBin(const wchar_t* key_path, const wchar_t* name, void* buffer,
                          unsigned int* size) {
  ProfileKeyHandle key(key_path, false);
  if (key.get() == nullptr || size == nullptr || buffer == nullptr) return 0;
  DWORD type = 0;
  DWORD stored = 0;
  bool found = RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &stored) == ERROR_SUCCESS;
  if (!found || type != REG_BINARY || stored > *size) {
    *size = found ? stored : 0;
    return 0;
  }
  DWORD read = *size;
  bool ok = RegQueryValueExW(key.get(), name, nullptr, &type, static_cast<BYTE*>(buffer), &read) ==
            ERROR_SUCCESS;
  *size = ok ? read : stored;
  return ok ? 1 : 0;
}

int KGetPrivateProfileStr(const wchar_t* key_path, const wchar_t* name, CString& value) {
  ProfileKeyHandle key(key_path, false);
  if (key.get() == nullptr) return 0;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return 0;
  }
  std::vector<BYTE> data(size);
  if (RegQueryValueExW(key.get(), name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
    return 0;
  }
  std::u16string units = orvanta::text::FromUtf16LeBytes(data.data(), size);
  value = orvanta::text::ToWide(std::u16string_view(units).substr(0, units.find(u'\0'))).c_str();
  return 1;
}

int KWritePrivateProfileBin(const wchar_t* key_path, const wchar_t* name, void* data, int size) {
  if (size < 0 || (data == nullptr && size != 0)) return 0;
  ProfileKeyHandle key(key_path, true);
  if (key.get() == nullptr) return 0;
  return RegSetValueExW(key.get(), name, 0, REG_BINARY, static_cast<const BYTE*>(data),
                        static_cast<DWORD>(size)) == ERROR_SUCCESS
             ? 1
             : 0;
}

int KWritePrivateProfileStr(const wchar_t* key_path, const wchar_t* name, const wchar_t* text) {
  if (text == nullptr) return 0;
  ProfileKeyHandle key(key_path, true);
  if (key.get() == nullptr) return 0;
  std::u16string units = orvanta::text::ToUtf16(text);
  units.push_back(u'\0');
  std::string bytes;
  orvanta::text::AppendUtf16LeBytes(units, bytes);
  return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS
             ? 1
             : 0;
}

int KEnumKeys(const wchar_t* key_path, CStringArray& names) {
  names.RemoveAll();
  ProfileKeyHandle key(key_path, false);
  if (key.get() == nullptr) return 0;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kNameBufferLength];
    DWORD length = kNameBufferLength;
    if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.Add(CString(name, static_cast<int>(length)));
  }
  return static_cast<int>(names.GetSize());
}
