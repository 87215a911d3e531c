// Listing a key's names and removing values and whole sub-trees.
//
// A removal is one set of changes (registry/value_writes.h): one commit, all of it or none. What
// to remove is read on the key's handle first, and the set is made by path after that, so another
// process may commit in between. The set then removes only what was read: a value or key that
// came meanwhile stays, as if it came just after the removal, and one that went meanwhile is no
// failure, as if it went just after.
#include <optional>

#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"
#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/registry_changes.h"
#include "registry/key_frame.h"
#include "registry/value_io.h"
#include "registry/value_writes.h"

using orvanta::registry::KeyFrame;
using orvanta::registry::kReadAccess;
using orvanta::registry::kReadWriteAccess;
using orvanta::registry::ValueWrites;

namespace {

// Makes `removals` on the key open as `key`. The set opens the keys it changes itself, so the
// handle is asked first for the right that each removal made on it would need: a key held open for
// reading refuses them all.
bool RemoveOn(HKEY key, const ValueWrites& removals) {
  return orvanta::platform::CheckGranted(key, KEY_SET_VALUE) == ERROR_SUCCESS &&
         removals.Apply() == ERROR_SUCCESS;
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
  return KeyFrame::Run(*this, kReadWriteAccess, [&](HKEY key) {
    std::optional<ValueWrites> removal = ValueWrites::Below(*this, nullptr);
    if (!removal.has_value()) return false;
    // The value goes before a sub-key of the same name. No name is no sub-key: as a path it would
    // name this key itself, which would be emptied.
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      removal->Remove(name);
    } else if (name != nullptr && *name != L'\0' &&
               orvanta::platform::KeyExists(key, name) == ERROR_SUCCESS) {
      removal->RemoveTree(name);
    } else {
      return false;
    }
    return RemoveOn(key, *removal);
  });
}

int CKRegKey::DeleteAll() {
  return orvanta::AtBoundary(0, [this] {
    // The names are listed with read access only: a key that is empty already needs no right to
    // change it. A listing that fails counts as empty.
    CStringArray sub_keys, values;
    if (!GetSubkeyNames(sub_keys)) sub_keys.RemoveAll();
    if (!GetSubvalueNames(values)) values.RemoveAll();
    if (sub_keys.IsEmpty() && values.IsEmpty()) return 1;
    return KeyFrame::Run(*this, kReadWriteAccess, [&](HKEY key) {
      std::optional<ValueWrites> removals = ValueWrites::Below(*this, nullptr);
      if (!removals.has_value()) return false;
      for (INT_PTR i = 0; i < sub_keys.GetSize(); ++i) {
        removals->RemoveTree(sub_keys[i].GetString());
      }
      for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        removals->Remove(values[i].GetString());
      }
      return RemoveOn(key, *removals);
    });
  });
}
