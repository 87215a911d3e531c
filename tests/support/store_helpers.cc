/*
 * Wraps the registry calls so that a test gets a status back and handles text and bytes as C++
 * containers. WriteText and ReadText open a key, go through SetText or GetValue, and close it
 * before they return. TakeSnapshot builds its map by a recursive walk that uses the same listing
 * and reading helpers.
 */
#include "tests/support/store_helpers.h"

#include "platform/text/utf16.h"

namespace orvanta::testing {

Bytes TextBytes(const std::wstring& text) {
  std::string bytes;
  text::AppendUtf16LeBytes(text::ToUtf16(text), bytes);
  // The terminator is one UTF-16 unit, so two zero bytes: "ab" becomes 61 00 62 00 00 00, six
  // bytes.
  bytes.append(2, '\0');
  return Bytes(bytes.begin(), bytes.end());
}

LONG CreateKey(HKEY base, const wchar_t* path, HKEY* key, REGSAM access) {
  return RegCreateKeyExW(base, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key,
                         nullptr);
}

LONG OpenKey(HKEY base, const wchar_t* path, HKEY* key, REGSAM access) {
  return RegOpenKeyExW(base, path, 0, access, key);
}

LONG SetBytes(HKEY key, const wchar_t* name, DWORD type, const Bytes& data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
  return SetBytes(key, name, REG_SZ, TextBytes(text));
}

LONG GetValue(HKEY key, const wchar_t* name, DWORD* type, Bytes* data) {
  DWORD size = 0;
  if (LONG status = RegQueryValueExW(key, name, nullptr, type, nullptr, &size)) return status;
  Bytes buffer(size);
  if (LONG status = RegQueryValueExW(key, name, nullptr, type, buffer.data(), &size)) return status;
  // The second query sets the size again, so a value that shrank in between leaves no stale tail.
  // The caller's vector is assigned only after both queries succeed.
  buffer.resize(size);
  *data = std::move(buffer);
  return ERROR_SUCCESS;
}

namespace {

// The loop has no other end than a status that isn't success, so the caller must compare it with
// ERROR_NO_MORE_ITEMS. Names gathered before a failure stay in the list.
template <typename Enumerate>
LONG ListNames(Enumerate enumerate, std::vector<std::wstring>* names) {
  names->clear();
  for (DWORD index = 0;; ++index) {
    wchar_t name[512];
    // Set anew for each name, because the call replaces the buffer's capacity with the length of
    // the name it returned.
    DWORD length = 512;
    LONG status = enumerate(index, name, &length);
    if (status != ERROR_SUCCESS) return status;
    names->emplace_back(name, length);
  }
}

void Walk(HKEY root, const std::wstring& path, Snapshot& out) {
  HKEY key = nullptr;
  // A key that cannot be opened is left out of the snapshot without an error, along with
  // everything below it.
  if (OpenKey(root, path.c_str(), &key) != ERROR_SUCCESS) return;
  out[path] = {};
  std::vector<std::wstring> values;
  ListValues(key, &values);
  for (const std::wstring& value : values) {
    DWORD type = 0;
    Bytes data;
    GetValue(key, value.c_str(), &type, &data);
    out[path + L"|" + value] = {type, data};
  }
  std::vector<std::wstring> subkeys;
  ListSubKeys(key, &subkeys);
  // The names are already gathered, so the key is closed before the recursion and the walk holds
  // one handle at a time, however deep the tree.
  RegCloseKey(key);
  for (const std::wstring& sub : subkeys) Walk(root, path.empty() ? sub : path + L"\\" + sub, out);
}

}  // namespace

LONG ListSubKeys(HKEY key, std::vector<std::wstring>* names) {
  return ListNames(
      [key](DWORD i, wchar_t* name, DWORD* length) {
        return RegEnumKeyExW(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
      },
      names);
}

LONG ListValues(HKEY key, std::vector<std::wstring>* names) {
  return ListNames(
      [key](DWORD i, wchar_t* name, DWORD* length) {
        return RegEnumValueW(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
      },
      names);
}

LONG WriteText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
  HKEY key = nullptr;
  if (LONG status = CreateKey(root, path, &key)) return status;
  LONG status = SetText(key, name, text);
  RegCloseKey(key);
  return status;
}

LONG ReadText(HKEY root, const wchar_t* path, const wchar_t* name, std::wstring* value) {
  HKEY key = nullptr;
  if (LONG status = OpenKey(root, path, &key)) return status;
  DWORD type = 0;
  Bytes data;
  LONG status = GetValue(key, name, &type, &data);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return status;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || data.size() % 2 != 0) return ERROR_BADDB;
  std::wstring text = text::ToWide(text::FromUtf16LeBytes(data.data(), data.size()));
  // Drops one terminator at most: text stored without one is accepted, and a second trailing null
  // stays in the result.
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  *value = text;
  return ERROR_SUCCESS;
}

Snapshot TakeSnapshot(HKEY root, const std::wstring& path) {
  Snapshot snapshot;
  Walk(root, path, snapshot);
  return snapshot;
}

}  // namespace orvanta::testing
