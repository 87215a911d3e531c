// The registry operations over the store that open, read and change keys and values: argument
// checks, handles and access rights here; the data work in Tx, one transaction per call. The
// listings are in registry_listing.cc.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/store/engine/hive.h"
#include "platform/store/hooks/testing.h"
#include "platform/store/kept/values_ahead.h"
#include "platform/store/registry/handles.h"
#include "platform/store/registry/registry_calls.h"
#include "platform/store/tx/key_path.h"
#include "platform/text/utf16.h"

using orvanta::store::Grants;
using orvanta::store::Hive;
using orvanta::store::KeyHandle;
using orvanta::store::KeyPath;
using orvanta::store::NoThrow;
using orvanta::store::Operation;
using orvanta::store::Table;
using orvanta::store::TakeFault;
using orvanta::store::Tx;

namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// Opening with write rights on a hive this process may not write is refused up front, as Windows
// refuses it to a user who is not an administrator.
LONG CheckRequestedAccess(Hive& hive, REGSAM desired) {
  return (desired & kWriteRights) != 0 ? hive.CheckWritable() : ERROR_SUCCESS;
}

// Fills type, data and size as RegQueryValueExW does.
LONG CopyValue(const orvanta::store::ValueView& value, DWORD* type, BYTE* data, DWORD* size) {
  if (type != nullptr) *type = value.type;
  if (data != nullptr) {
    if (*size < value.size) {
      *size = static_cast<DWORD>(value.size);
      return ERROR_MORE_DATA;
    }
    if (value.size != 0) std::memcpy(data, value.data, value.size);
  }
  if (size != nullptr) *size = static_cast<DWORD>(value.size);
  return ERROR_SUCCESS;
}

// Checks that `key` is still there in `tx`. A program mostly reads the same setting again: after
// another process's commit, the value this thread last read from `key` is read again in the same
// transaction and kept for the query that follows. Found, it stands for the check too, since a
// key's values go with it. The value is only a hint: one that cannot be read is left to its query.
LONG CheckKeyReadingLastValue(Tx& tx, orvanta::store::Root root, orvanta::store::HiveState state,
                              std::uint64_t key) {
  std::wstring name;
  orvanta::store::Utf16Name value_name;
  if (tx.SnapshotId() != state.version ||
      !orvanta::store::FindEarlierValue(root, state, key, &name) ||
      orvanta::store::ParseValueName(name.c_str(), &value_name) != ERROR_SUCCESS) {
    return tx.CheckKey(key);
  }
  orvanta::store::ValueView value{0, nullptr, 0};
  LONG status = tx.GetValue(key, value_name.view(), &value);
  LONG checked = status == ERROR_SUCCESS ? ERROR_SUCCESS : tx.CheckKey(key);
  if (checked == ERROR_SUCCESS && (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)) {
    orvanta::store::RememberValue(root, state, key, name, status, value.type, value.data,
                                  value.size);
  }
  return checked;
}

// Finds the key at `sub_key` below `start`, answering from the lookup cache while the hive is
// unchanged. A path is checked before it is first looked up, so a cached one is a valid one. A
// path whose parent was looked up lately (the keys of one folder, read in turn) is walked from
// there, its last component alone; a path walked whole leaves its parent in the cache.
LONG ResolvePath(Hive& hive, orvanta::store::Root root, std::uint64_t start, const wchar_t* sub_key,
                 std::uint64_t* id) {
  std::wstring_view spelt = sub_key != nullptr ? std::wstring_view(sub_key) : std::wstring_view();
  orvanta::store::HiveState state = hive.State();
  LONG status = ERROR_SUCCESS;
  if (orvanta::store::FindCachedPath(root, state, start, spelt, &status, id)) return status;
  std::uint64_t earlier = 0;
  if (state.serial != 0 && orvanta::store::FindEarlierPath(root, state, start, spelt, &earlier)) {
    std::uint64_t snapshot = 0;
    status = hive.Read([&](Tx& tx) {
      snapshot = tx.SnapshotId();
      return CheckKeyReadingLastValue(tx, root, state, earlier);
    });
    if (status == ERROR_SUCCESS) {
      *id = earlier;
      if (snapshot == state.version) {
        orvanta::store::RememberPath(root, state, start, spelt, ERROR_SUCCESS, earlier);
      }
      return ERROR_SUCCESS;
    }
    if (status != ERROR_KEY_DELETED) return status;  // the key is gone: walk the path afresh
  }
  std::size_t cut = spelt.rfind(L'\\');
  bool split = cut != std::wstring_view::npos && cut > 0 && cut + 1 < spelt.size() &&
               spelt[cut - 1] != L'\\';  // "A\\B": the parent "A\" is valid, the whole is not
  std::wstring_view parent_spelt = split ? spelt.substr(0, cut) : std::wstring_view();
  LONG parent_status = ERROR_FILE_NOT_FOUND;
  std::uint64_t parent = 0;
  bool from_parent =
      split &&
      orvanta::store::FindCachedPath(root, state, start, parent_spelt, &parent_status, &parent) &&
      parent_status == ERROR_SUCCESS;
  KeyPath path;
  if (from_parent) {
    auto depth = static_cast<std::size_t>(std::count(spelt.begin(), spelt.end(), L'\\')) + 1;
    if (depth > orvanta::store::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (LONG bad = KeyPath::Parse(sub_key + cut + 1, &path)) return bad;
  } else if (LONG bad = KeyPath::Parse(sub_key, &path)) {
    return bad;
  }
  std::uint64_t snapshot = 0;
  status = hive.Read([&](Tx& tx) {
    snapshot = tx.SnapshotId();
    return from_parent ? tx.Resolve(parent, path, id) : tx.Resolve(start, path, id, &parent);
  });
  bool lasting =
      status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_KEY_DELETED;
  if (lasting && state.serial != 0 && snapshot == state.version) {
    orvanta::store::RememberPath(root, state, start, spelt, status, *id);
    if (split && !from_parent && status == ERROR_SUCCESS) {
      orvanta::store::RememberPath(root, state, start, parent_spelt, ERROR_SUCCESS, parent);
    }
  }
  return status;
}

LSTATUS DoRegOpenKeyExW(HKEY key, const wchar_t* sub_key, DWORD options, REGSAM desired,
                        PHKEY result) {
  if (LONG fault = TakeFault(Operation::kOpenKey)) return fault;
  orvanta::store::HandleRef base = orvanta::store::LookupHandle(key);
  if (base == nullptr) return ERROR_INVALID_HANDLE;
  if (result == nullptr || options != 0) return ERROR_INVALID_PARAMETER;
  Hive& hive = Hive::Of(base->root);
  if (LONG status = CheckRequestedAccess(hive, desired)) return status;
  std::uint64_t id = 0;
  if (LONG status = ResolvePath(hive, base->root, base->id, sub_key, &id)) return status;
  *result = orvanta::store::RegisterHandle(std::make_shared<KeyHandle>(base->root, id, desired));
  return ERROR_SUCCESS;
}

LSTATUS DoKeyExists(HKEY key, const wchar_t* sub_key) {
  if (LONG fault = TakeFault(Operation::kOpenKey)) return fault;
  orvanta::store::HandleRef base = orvanta::store::LookupHandle(key);
  if (base == nullptr) return ERROR_INVALID_HANDLE;
  std::uint64_t id = 0;
  return ResolvePath(Hive::Of(base->root), base->root, base->id, sub_key, &id);
}

LSTATUS DoRegCreateKeyExW(HKEY key, const wchar_t* sub_key, DWORD /*reserved*/,
                          wchar_t* /*class_name*/, DWORD options, REGSAM desired,
                          LPSECURITY_ATTRIBUTES /*security*/, PHKEY result, DWORD* disposition) {
  if (LONG fault = TakeFault(Operation::kCreateKey)) return fault;
  orvanta::store::HandleRef base = orvanta::store::LookupHandle(key);
  if (base == nullptr) return ERROR_INVALID_HANDLE;
  if (result == nullptr || options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  Hive& hive = Hive::Of(base->root);
  if (LONG status = CheckRequestedAccess(hive, desired)) return status;
  std::uint64_t id = 0;
  bool created = false;
  // Most creates find the key there already; only a missing one costs a write transaction.
  LONG status = ResolvePath(hive, base->root, base->id, sub_key, &id);
  if (status == ERROR_FILE_NOT_FOUND) {
    if (!Grants(*base, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    KeyPath path;
    KeyPath::Parse(sub_key, &path);  // the lookup checked it already
    status = hive.Write([&](Tx& tx) { return tx.CreatePath(base->id, path, &id, &created); });
  }
  if (status != ERROR_SUCCESS) return status;
  *result = orvanta::store::RegisterHandle(std::make_shared<KeyHandle>(base->root, id, desired));
  if (disposition != nullptr)
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS DoRegCloseKey(HKEY key) {
  if (LONG fault = TakeFault(Operation::kCloseKey)) return fault;
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  return orvanta::store::ReleaseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS DoRegQueryValueExW(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, BYTE* data,
                           DWORD* size) {
  if (LONG fault = TakeFault(Operation::kQueryValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  if (!Grants(*handle, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return orvanta::store::ReadValue(*handle, name, type, data, size);
}

LSTATUS DoRegSetValueExW(HKEY key, const wchar_t* name, DWORD /*reserved*/, DWORD type,
                         const BYTE* data, DWORD size) {
  if (LONG fault = TakeFault(Operation::kSetValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  if (!Grants(*handle, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (size >= orvanta::store::MapSize()) return ERROR_DISK_FULL;  // could never fit the hive
  orvanta::store::Utf16Name value_name;
  if (LONG status = orvanta::store::ParseValueName(name, &value_name)) return status;
  return Hive::Of(handle->root).Write([&](Tx& tx) {
    return tx.PutValue(handle->id, value_name.view(), type, data, size);
  });
}

LSTATUS DoRegDeleteValueW(HKEY key, const wchar_t* name) {
  if (LONG fault = TakeFault(Operation::kDeleteValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (!Grants(*handle, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  orvanta::store::Utf16Name value_name;
  if (LONG status = orvanta::store::ParseValueName(name, &value_name)) return status;
  return Hive::Of(handle->root).Write([&](Tx& tx) {
    return tx.DeleteValue(handle->id, value_name.view());
  });
}

LSTATUS DoRegDeleteKeyW(HKEY key, const wchar_t* sub_key) {
  if (LONG fault = TakeFault(Operation::kDeleteKey)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (sub_key == nullptr) return ERROR_INVALID_PARAMETER;
  if (!Grants(*handle, kWriteRights)) return ERROR_ACCESS_DENIED;
  KeyPath path;
  if (LONG status = KeyPath::Parse(sub_key, &path)) return status;
  return Hive::Of(handle->root).Write([&](Tx& tx) { return tx.DeleteKey(handle->id, path); });
}

}  // namespace

namespace orvanta::store {

LONG ReadValue(KeyHandle& handle, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size) {
  Hive& hive = Hive::Of(handle.root);
  std::wstring_view spelt = name != nullptr ? std::wstring_view(name) : std::wstring_view();
  orvanta::store::HiveState state = hive.State();
  orvanta::store::CachedValue cached;
  if (orvanta::store::FindCachedValue(handle.root, state, handle.id, spelt, &cached)) {
    if (cached.status != ERROR_SUCCESS) return cached.status;
    return CopyValue({cached.type, cached.data, cached.size}, type, data, size);
  }
  orvanta::store::Utf16Name value_name;
  if (LONG status = orvanta::store::ParseValueName(name, &value_name)) return status;
  if (FindValueAhead(handle.root, state, handle.id, value_name.view(), &cached)) {
    // Kept as read, so that reading it again is the cheapest lookup there is.
    RememberValue(handle.root, state, handle.id, spelt, cached.status, cached.type, cached.data,
                  cached.size);
    if (cached.status != ERROR_SUCCESS) return cached.status;
    return CopyValue({cached.type, cached.data, cached.size}, type, data, size);
  }
  return hive.Read([&](Tx& tx) {
    orvanta::store::ValueView value{0, nullptr, 0};
    LONG status = tx.GetValue(handle.id, value_name.view(), &value);
    // Only answers from an open hive are kept: one that is missing (or cannot be opened) is
    // looked at afresh each time, so that it is seen as soon as it appears or fails.
    if ((status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) && state.serial != 0 &&
        tx.SnapshotId() == state.version) {
      orvanta::store::RememberValue(handle.root, state, handle.id, spelt, status, value.type,
                                    value.data, value.size);
    }
    return status == ERROR_SUCCESS ? CopyValue(value, type, data, size) : status;
  });
}

}  // namespace orvanta::store

namespace orvanta::platform {

LSTATUS KeyExists(HKEY key, const wchar_t* sub_key) {
  return NoThrow([&] { return DoKeyExists(key, sub_key); });
}

}  // namespace orvanta::platform

LSTATUS RegOpenKeyExW(HKEY key, const wchar_t* sub_key, DWORD options, REGSAM desired,
                      PHKEY result) {
  return NoThrow([&] { return DoRegOpenKeyExW(key, sub_key, options, desired, result); });
}

LSTATUS RegCreateKeyExW(HKEY key, const wchar_t* sub_key, DWORD reserved, wchar_t* class_name,
                        DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        DWORD* disposition) {
  return NoThrow([&] {
    return DoRegCreateKeyExW(key, sub_key, reserved, class_name, options, desired, security, result,
                             disposition);
  });
}

LSTATUS RegCloseKey(HKEY key) {
  return NoThrow([&] { return DoRegCloseKey(key); });
}

LSTATUS RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* size) {
  return NoThrow([&] { return DoRegQueryValueExW(key, name, reserved, type, data, size); });
}

LSTATUS RegSetValueExW(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size) {
  return NoThrow([&] { return DoRegSetValueExW(key, name, reserved, type, data, size); });
}

LSTATUS RegDeleteValueW(HKEY key, const wchar_t* name) {
  return NoThrow([&] { return DoRegDeleteValueW(key, name); });
}

LSTATUS RegDeleteKeyW(HKEY key, const wchar_t* sub_key) {
  return NoThrow([&] { return DoRegDeleteKeyW(key, sub_key); });
}

namespace orvanta::store::testing {
std::size_t OpenHandleCount() { return RegisteredHandleCount(); }
}  // namespace orvanta::store::testing
