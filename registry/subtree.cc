// Listing a key's names and removing values and whole sub-trees.
#include "orvanta/regkey.h"
#include "platform/registry.h"
#include "registry/key_frame.h"
#include "registry/value_io.h"

using orvanta::registry::KeyFrame;
using orvanta::registry::kReadAccess;
using orvanta::registry::kReadWriteAccess;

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
  return KeyFrame::Run(*this, kReadWriteAccess, [&](HKEY key) {
    if (RegDeleteValueW(key, name) == ERROR_SUCCESS) return true;
    // No name is no sub-key: as a path it would name this key itself, which would be emptied.
    if (name == nullptr || *name == L'\0') return false;
    CKRegKey sub_key(*this, name, 0, 0);
    if (!sub_key.IsValid() || !sub_key.DeleteAll()) return false;
    return RegDeleteKeyW(key, name) == ERROR_SUCCESS;
  });
}

int CKRegKey::DeleteAll() {
  CStringArray names;
  if (GetSubkeyNames(names)) {
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
      if (!Delete(names[i])) return 0;
    }
  }
  if (!GetSubvalueNames(names) || names.IsEmpty()) return 1;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    if (!Delete(names[i])) return 0;
  }
  return 1;
}
