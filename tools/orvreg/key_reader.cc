/*
 * Reads keys through the registry API into plain structures. ReadKey opens a key, lists its values
 * and then its sub key names, and closes it again; WalkKeys repeats that for a whole tree.
 * Failures come back as the status of the call that failed.
 */
#include "tools/orvreg/key_reader.h"

#include "platform/registry.h"
#include "platform/value_reading.h"

namespace orvreg {
namespace {

LONG ReadValues(HKEY key, std::vector<RegValue>* values) {
  // Room for the longest value name, 16,383 characters, and its terminator.
  std::vector<wchar_t> name(16384);
  for (DWORD index = 0;; ++index) {
    // Reset on each pass, because the call overwrites it with the length of the name it found.
    DWORD length = static_cast<DWORD>(name.size());
    LONG status =
        RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    RegValue value;
    // The data is read by name in a second call, so a value deleted in between fails the whole
    // read.
    if (LONG read = QueryValue(key, std::wstring(name.data(), length), &value)) return read;
    values->push_back(std::move(value));
  }
}

LONG ReadSubKeys(HKEY key, std::vector<std::wstring>* names) {
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD length = 256;
    LONG status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    names->emplace_back(name, length);
  }
}

}  // namespace

LONG OpenKey(const KeyName& name, REGSAM access, HKEY* key) {
  if (LONG status = KeyPathStatus(name.path)) return status;
  return RegOpenKeyExW(name.root, name.path.c_str(), 0, access, key);
}

// Appends to `out` without clearing it, so callers pass empty contents. After a failure `out` may
// hold part of the key.
LONG ReadKey(const KeyName& name, KeyContents* out) {
  HKEY key = nullptr;
  if (LONG status = OpenKey(name, KEY_READ, &key)) return status;
  LONG status = ReadValues(key, &out->values);
  if (status == ERROR_SUCCESS) status = ReadSubKeys(key, &out->sub_keys);
  RegCloseKey(key);
  return status;
}

// `key_found` tells a key that could not be opened from a value that could not be read, even where
// the status is the same.
LONG ReadValue(const KeyName& name, const std::wstring& value_name, RegValue* out,
               bool* key_found) {
  *key_found = false;
  HKEY key = nullptr;
  if (LONG status = OpenKey(name, KEY_READ, &key)) return status;
  *key_found = true;
  LONG status = QueryValue(key, value_name, out);
  RegCloseKey(key);
  return status;
}

LONG QueryValue(HKEY key, const std::wstring& value_name, RegValue* out) {
  out->name = value_name;
  return orvanta::platform::ReadValueWhole(key, value_name.c_str(), nullptr, &out->type,
                                           &out->data);
}

// Visits a key before those below it. When `failed` returns true, the key is skipped with its
// subtree and the walk goes on, but the result is still false. When either callback returns false,
// the walk ends at once.
bool WalkKeys(const KeyName& top, bool recursive,
              const std::function<bool(const KeyName&, const KeyContents&)>& visit,
              const std::function<bool(const KeyName&, LONG status)>& failed) {
  bool ok = true;
  // A stack, not recursion: the store allows keys 512 deep.
  std::vector<KeyName> pending{top};
  while (!pending.empty()) {
    KeyName name = std::move(pending.back());
    pending.pop_back();
    KeyContents contents;
    if (LONG status = ReadKey(name, &contents)) {
      ok = false;
      if (!failed(name, status)) return false;
      continue;
    }
    if (!visit(name, contents)) return false;
    if (!recursive) break;
    // Pushed in reverse so that they are popped in the store's order: for A and B, B goes in
    // first, then A comes out and its whole subtree is visited before B.
    for (auto it = contents.sub_keys.rbegin(); it != contents.sub_keys.rend(); ++it) {
      pending.push_back(SubKey(name, *it));
    }
  }
  return ok;
}

KeyName SubKey(const KeyName& parent, const std::wstring& child) {
  std::wstring path = parent.path;
  // No separator after an empty path or a trailing backslash: either would create an empty
  // component, which KeyPathStatus refuses.
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return {parent.root, path + child};
}

}  // namespace orvreg
