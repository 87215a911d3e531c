// Listing a key's names and removing values and whole sub-trees.
#include <memory>
#include <type_traits>

#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "platform/failure_boundary.h"
#include "registry/key_frame.h"
#include "registry/value_io.h"

using orvanta::registry::KeyFrame;
using orvanta::registry::kReadAccess;
using orvanta::registry::kReadWriteAccess;

namespace {

// Closes a handle that a removal could not close itself, as a key object closes a handle still
// held when it is destroyed.
struct CloseKey {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, CloseKey>;

// Removes each of `names` in list order with `remove`; the first failure ends it.
template <typename Remove>
bool RemoveEach(const CStringArray& names, Remove&& remove) {
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    if (!remove(names[i].GetString())) return false;
  }
  return true;
}

bool EmptyKey(HKEY key);

// Delete's steps on the open key `key`. The sub-key is opened from `key`'s own handle, so a level
// costs the same few calls however deep it lies.
bool DeleteName(HKEY key, const wchar_t* name) {
  if (RegDeleteValueW(key, name) == ERROR_SUCCESS) return true;
  // No name is no sub-key: as a path it would name this key itself, which would be emptied.
  if (name == nullptr || *name == L'\0') return false;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(key, name, 0, kReadWriteAccess, &opened) != ERROR_SUCCESS) return false;
  OwnedKey sub_key(opened);
  if (!EmptyKey(opened)) return false;
  if (RegCloseKey(opened) != ERROR_SUCCESS) return false;
  sub_key.release();
  return RegDeleteKeyW(key, name) == ERROR_SUCCESS;
}

// DeleteAll's steps on the open key `key`. Recurses as deep as the tree, which the store keeps
// within its limit of key depth.
bool EmptyKey(HKEY key) {
  auto remove = [key](const wchar_t* name) { return DeleteName(key, name); };
  CStringArray names;
  orvanta::registry::ListSubKeyNames(key, names);
  if (!RemoveEach(names, remove)) return false;
  orvanta::registry::ListValueNames(key, names);
  return RemoveEach(names, remove);
}

}  // namespace

int CKRegKey::GetSubkeyNames(CStringArray& names) {
  return KeyFrame::Run(*this, kReadAccess, [&](HKEY key) {
    orvanta::registry::ListSubKeyNames(key, names);
    return true;
  });
}

int CKRegKey::GetSubvalueNames(CStringArray& names) {
  return KeyFrame::Run(*this, kReadAccess, [&](HKEY key) {
    orvanta::registry::ListValueNames(key, names);
    return true;
  });
}

int CKRegKey::Delete(const wchar_t* name) {
  return KeyFrame::Run(*this, kReadWriteAccess, [&](HKEY key) { return DeleteName(key, name); });
}

int CKRegKey::DeleteAll() {
  return orvanta::AtBoundary(0, [this] {
    auto remove = [this](const wchar_t* name) { return Delete(name) != 0; };
    CStringArray names;
    // A listing that fails counts as empty.
    if (GetSubkeyNames(names) && !RemoveEach(names, remove)) return 0;
    if (!GetSubvalueNames(names)) return 1;
    return RemoveEach(names, remove) ? 1 : 0;
  });
}
