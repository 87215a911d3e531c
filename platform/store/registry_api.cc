// The nine registry operations over the store: argument checks, handles and access rights here;
// the data work in Tx, one transaction per call.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/registry.h"
#include "platform/store/handles.h"
#include "platform/store/hive.h"
#include "platform/store/key_path.h"
#include "platform/store/testing.h"
#include "platform/text/utf16.h"

using orvanta::store::Hive;
using orvanta::store::KeyHandle;
using orvanta::store::KeyPath;
using orvanta::store::Listing;
using orvanta::store::Operation;
using orvanta::store::Table;
using orvanta::store::TakeFault;
using orvanta::store::Tx;

namespace {

// Implements the Windows registry calls on top of a hive store. Each public function runs its Do
// counterpart inside NoThrow; that counterpart lets TakeFault inject a failure, turns the HKEY
// into a KeyHandle, checks arguments and rights, and then goes to the hive through Read or Write.
// Paths, values and name listings are first sought in lookup caches, keyed by the HiveState taken
// at the start of the operation. An answer read from the hive is put in a cache only if the
// transaction's snapshot is the version in that state, so a commit in between cannot file new data
// under an old version.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
// The least number of names asked of the hive at a time, so that a caller stepping through indexes
// 0, 1, 2 and so on does not start a read for each name.
constexpr std::size_t kListingChunk = 256;

// True when at least one of the bits in `rights` is held, not necessarily all of them. With
// kWriteRights (0x2 | 0x4), a handle opened with KEY_SET_VALUE alone gives 0x2 & 0x6 = 0x2 and
// passes.
bool Grants(const KeyHandle& handle, REGSAM rights) { return (handle.access & rights) != 0; }

// Opening with write rights on a hive this process may not write is refused up front, as Windows
// refuses it to a user who is not an administrator.
LONG CheckRequestedAccess(Hive& hive, REGSAM desired) {
  // A request without either write bit, such as KEY_READ, skips the check, so a hive this process
  // cannot write can still be opened for reading.
  return (desired & kWriteRights) != 0 ? hive.CheckWritable() : ERROR_SUCCESS;
}

// Passes the name at `index` of a key's sub-keys or values to `use`, reading on from where the
// last call stopped.
template <typename Use>
LONG WithListedName(KeyHandle& handle, Table table, DWORD index, Use&& use) {
  Hive& hive = Hive::Of(handle.root);
  // Held until `use` returns, because the name passed to it belongs to the listing that another
  // thread could replace. The mutex is not recursive, so `use` must not list through the same
  // handle.
  std::lock_guard<std::mutex> lock(handle.mutex);
  Listing& listing = handle.ListingOf(table);
  orvanta::store::HiveState state = hive.State();
  bool current = listing.started && listing.version == state.version;
  if (!current && state.serial != 0) {
    // The same key listed a moment ago, through this handle or another: the names are shared.
    if (auto names = orvanta::store::FindCachedListing(handle.root, state, handle.id, table)) {
      listing = Listing{};
      listing.started = true;
      listing.version = state.version;
      // Only complete listings are put in the cache (see the end of this function), so one taken
      // from it needs no cursor to read on and is not appended to.
      listing.cursor.complete = true;
      listing.names = std::move(names);
      current = true;
    }
  }
  // With 256 names held and more to come, index 255 is answered from the handle and index 256 goes
  // to the hive. Once the cursor is complete, an index past the end needs no read.
  if (!current || (index >= listing.names->size() && !listing.cursor.complete)) {
    LONG status = hive.Read([&](Tx& tx) {
      // The state was taken before this transaction began, so the snapshot is compared again here.
      // Names and cursor from one version must not be continued in another, or the list could skip
      // or repeat names.
      if (!listing.started || listing.version != tx.SnapshotId()) {
        listing = Listing{};
        listing.started = true;
        listing.version = tx.SnapshotId();
        // A fresh list rather than a cleared one: the old one may be shared with the cache and
        // with other handles.
        listing.names = std::make_shared<orvanta::store::NameList>();
      }
      while (index >= listing.names->size() && !listing.cursor.complete) {
        // On an empty listing, index 1000 asks for max(256, 1001) = 1001 names; with 256 held,
        // index 256 asks for max(256, 1) = 256.
        std::size_t want = std::max(kListingChunk, index + 1 - listing.names->size());
        if (LONG s = tx.ListNames(table, handle.id, want, &listing.cursor, listing.names.get())) {
          return s;
        }
      }
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
      // A failed read may have left the names and the cursor part way, so both are dropped and the
      // next call starts from the beginning.
      listing = Listing{};
      return status;
    }
    if (listing.cursor.complete && state.serial != 0 && listing.version == state.version) {
      orvanta::store::RememberListing(handle.root, state, handle.id, table, listing.names);
    }
  }
  // Reached with the listing complete or long enough, so this means the index is past the last
  // name. For a key with no names, index 0 already ends here.
  if (index >= listing.names->size()) return ERROR_NO_MORE_ITEMS;
  return use((*listing.names)[index]);
}

// Copies a listed name into the caller's buffer of `*length` wchar_t, terminator included.
LONG CopyName(std::u16string_view units, wchar_t* out, DWORD* length) {
  // Counted in wchar_t, the caller's unit, which need not match the number of UTF-16 units where
  // wchar_t is wider.
  std::size_t wide = orvanta::text::WideLength(units);
  // The name "abc" needs 4 places. With `*length` 3 the call fails and leaves both the buffer and
  // the length as they were; with 4 it succeeds and sets the length to 3, the terminator not
  // counted.
  if (wide + 1 > *length) return ERROR_MORE_DATA;
  orvanta::text::WriteWide(units, out);
  out[wide] = L'\0';
  *length = static_cast<DWORD>(wide);
  return ERROR_SUCCESS;
}

// Fills type, data and size as RegQueryValueExW does.
LONG CopyValue(const orvanta::store::ValueView& value, DWORD* type, BYTE* data, DWORD* size) {
  // Set before the size is checked, so a caller whose buffer is too small still learns the type.
  if (type != nullptr) *type = value.type;
  if (data != nullptr) {
    // Callers must have refused `data` without `size`, since `size` is read here unchecked. For a
    // value of 10 bytes and a buffer of 4, `*size` becomes 10 and the buffer is not touched.
    if (*size < value.size) {
      *size = static_cast<DWORD>(value.size);
      return ERROR_MORE_DATA;
    }
    // An empty value may have a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (value.size != 0) std::memcpy(data, value.data, value.size);
  }
  // With `data` null this is a size query: the size needed is given and the call succeeds.
  if (size != nullptr) *size = static_cast<DWORD>(value.size);
  return ERROR_SUCCESS;
}

// Reads a value, answering from the lookup cache while the hive is unchanged.
LONG ReadValue(KeyHandle& handle, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size) {
  Hive& hive = Hive::Of(handle.root);
  // A null name and an empty one share a cache entry. The test is needed because a string_view
  // cannot be built from a null pointer.
  std::wstring_view spelt = name != nullptr ? std::wstring_view(name) : std::wstring_view();
  orvanta::store::HiveState state = hive.State();
  orvanta::store::CachedValue cached;
  // A hit skips ParseValueName, which holds because a name is remembered only after it has passed
  // that check.
  if (orvanta::store::FindCachedValue(handle.root, state, handle.id, spelt, &cached)) {
    // Missing values are remembered too, so asking again for an absent setting costs no
    // transaction.
    if (cached.status != ERROR_SUCCESS) return cached.status;
    return CopyValue({cached.type, cached.data, cached.size}, type, data, size);
  }
  orvanta::store::Utf16Name value_name;
  if (LONG status = orvanta::store::ParseValueName(name, &value_name)) return status;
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
    // The value was remembered before this copy, so when the buffer is too small, the caller's
    // second query with a larger one can be answered from the cache. The copy is made inside the
    // lambda because the view holds a pointer, not the bytes.
    return status == ERROR_SUCCESS ? CopyValue(value, type, data, size) : status;
  });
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
  // The remembered status may be a failure, such as ERROR_FILE_NOT_FOUND, and is returned as it
  // is.
  if (orvanta::store::FindCachedPath(root, state, start, spelt, &status, id)) return status;
  std::uint64_t earlier = 0;
  // An id this path had earlier is not taken on trust: one CheckKey in a new transaction confirms
  // that the key still exists, which saves walking the path.
  if (state.serial != 0 && orvanta::store::FindEarlierPath(root, state, start, spelt, &earlier)) {
    std::uint64_t snapshot = 0;
    status = hive.Read([&](Tx& tx) {
      snapshot = tx.SnapshotId();
      return tx.CheckKey(earlier);
    });
    if (status == ERROR_SUCCESS) {
      *id = earlier;
      // If a commit came after the state was taken, the id still answers this call but is not
      // filed under the older version.
      if (snapshot == state.version) {
        orvanta::store::RememberPath(root, state, start, spelt, ERROR_SUCCESS, earlier);
      }
      return ERROR_SUCCESS;
    }
    if (status != ERROR_KEY_DELETED) return status;  // the key is gone: walk the path afresh
  }
  std::size_t cut = spelt.rfind(L'\\');
  // "A\B\C" is cut at 3 into the parent "A\B" and the last component "C". "A", "\A" and "A\" are
  // not split and go whole to KeyPath::Parse.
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
    // Only the last component is parsed below, so the parser cannot see how deep the whole path
    // is. "A\B\C" has two separators, hence depth 3.
    auto depth = static_cast<std::size_t>(std::count(spelt.begin(), spelt.end(), L'\\')) + 1;
    if (depth > orvanta::store::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (LONG bad = KeyPath::Parse(sub_key + cut + 1, &path)) return bad;
  } else if (LONG bad = KeyPath::Parse(sub_key, &path)) {
    return bad;
  }
  std::uint64_t snapshot = 0;
  status = hive.Read([&](Tx& tx) {
    snapshot = tx.SnapshotId();
    // The whole walk also hands back the parent's id, which is remembered below for the next key
    // in the same folder.
    return from_parent ? tx.Resolve(parent, path, id) : tx.Resolve(start, path, id, &parent);
  });
  // These results describe what the hive holds at that version. Other errors may pass, so they are
  // not remembered and the next call tries again.
  bool lasting =
      status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_KEY_DELETED;
  if (lasting && state.serial != 0 && snapshot == state.version) {
    orvanta::store::RememberPath(root, state, start, spelt, status, *id);
    // The parent's id is relied on only after the whole walk succeeded. Opening "A\B\C" thus lets
    // a later "A\B\D" start from "A\B" and resolve just "D".
    if (split && !from_parent && status == ERROR_SUCCESS) {
      orvanta::store::RememberPath(root, state, start, parent_spelt, ERROR_SUCCESS, parent);
    }
  }
  return status;
}

// Resolves the path and registers a new handle whose access is exactly `desired`; later calls test
// that with Grants. `*result` is written only on success.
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

// Opens the key if it exists and otherwise creates it. The lookup and the creation are separate
// transactions, and the reserved, class and security arguments are ignored.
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
    // The base handle needs this right only when something has to be created; an existing key is
    // opened without it.
    if (!Grants(*base, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    KeyPath path;
    KeyPath::Parse(sub_key, &path);  // the lookup checked it already
    // `created` is left for CreatePath to report rather than assumed from the lookup, since that
    // ran in an earlier transaction. The path is walked again in full from the base key.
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
  // The two predefined roots are accepted and left alone, so closing one succeeds however often it
  // is done.
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  return orvanta::store::ReleaseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS DoRegQueryValueExW(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, BYTE* data,
                           DWORD* size) {
  if (LONG fault = TakeFault(Operation::kQueryValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  // `data` without `size` must be refused here, because CopyValue reads `*size` whenever it is
  // given a buffer.
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  if (!Grants(*handle, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return ReadValue(*handle, name, type, data, size);
}

LSTATUS DoRegSetValueExW(HKEY key, const wchar_t* name, DWORD /*reserved*/, DWORD type,
                         const BYTE* data, DWORD size) {
  if (LONG fault = TakeFault(Operation::kSetValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  // Null data with size 0 is allowed and stores an empty value.
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  if (!Grants(*handle, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (size >= orvanta::store::MapSize()) return ERROR_DISK_FULL;  // could never fit the hive
  orvanta::store::Utf16Name value_name;
  if (LONG status = orvanta::store::ParseValueName(name, &value_name)) return status;
  return Hive::Of(handle->root).Write([&](Tx& tx) {
    return tx.PutValue(handle->id, value_name.view(), type, data, size);
  });
}

// Lists one sub-key name by index. The class length and the write time are set to zero if asked
// for, and only after the name has been copied.
LSTATUS DoRegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length, DWORD* reserved,
                        wchar_t* /*class_name*/, DWORD* class_length, PFILETIME last_write) {
  if (LONG fault = TakeFault(Operation::kEnumKey)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (name == nullptr || name_length == nullptr || reserved != nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  if (!Grants(*handle, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (LONG status = WithListedName(*handle, Table::kKeys, index, [&](std::u16string_view found) {
        return CopyName(found, name, name_length);
      })) {
    return status;
  }
  if (class_length != nullptr) *class_length = 0;
  if (last_write != nullptr) *last_write = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS DoRegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length, DWORD* reserved,
                        DWORD* type, BYTE* data, DWORD* size) {
  if (LONG fault = TakeFault(Operation::kEnumValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (name == nullptr || name_length == nullptr || reserved != nullptr ||
      (data != nullptr && size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  if (!Grants(*handle, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // A copy of the name, so that it outlives the handle's lock, which is released when
  // WithListedName returns.
  std::u16string found;
  if (LONG status = WithListedName(*handle, Table::kValues, index, [&](std::u16string_view listed) {
        found = listed;
        return ERROR_SUCCESS;
      })) {
    return status;
  }
  // Checked before the value is read, so that a name buffer that is too short leaves type, data
  // and size untouched.
  if (orvanta::text::WideLength(found) + 1 > *name_length) return ERROR_MORE_DATA;
  // A data buffer that is too small still gets the name, the type and the size it needs, and is
  // left as it was.
  LONG value_status = ERROR_SUCCESS;
  if (type != nullptr || data != nullptr || size != nullptr) {
    std::wstring wide = orvanta::text::ToWide(found);
    // The value is looked up by name in a separate step from the listing. If it was deleted in
    // between, that error is returned below and the name buffer is left alone.
    value_status = ReadValue(*handle, wide.c_str(), type, data, size);
    if (value_status != ERROR_SUCCESS && value_status != ERROR_MORE_DATA) return value_status;
  }
  LONG name_status = CopyName(found, name, name_length);
  // ERROR_MORE_DATA from the value is returned only now, after the name has been written.
  return name_status != ERROR_SUCCESS ? name_status : value_status;
}

LSTATUS DoRegDeleteValueW(HKEY key, const wchar_t* name) {
  if (LONG fault = TakeFault(Operation::kDeleteValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  // Deleting a value takes the same right as setting one; there is no separate right for it.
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
  // ResolvePath treats a null path as an empty one, but a deletion has to be given its path
  // explicitly.
  if (sub_key == nullptr) return ERROR_INVALID_PARAMETER;
  // Either of the two write rights is enough, as Grants looks for any common bit.
  if (!Grants(*handle, kWriteRights)) return ERROR_ACCESS_DENIED;
  KeyPath path;
  if (LONG status = KeyPath::Parse(sub_key, &path)) return status;
  return Hive::Of(handle->root).Write([&](Tx& tx) { return tx.DeleteKey(handle->id, path); });
}

// The registry operations never throw: memory running out is reported as such.
template <typename Call>
LSTATUS NoThrow(Call&& call) noexcept {
  try {
    // Any standard exception becomes the one error code, for example std::bad_alloc from
    // make_shared. A type not derived from std::exception would end the process, because the
    // function is noexcept.
    return call();
  } catch (const std::exception&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, const wchar_t* sub_key, DWORD options, REGSAM desired,
                      PHKEY result) {
  // Capturing by reference is sound here because NoThrow runs the lambda before it returns.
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

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length, DWORD* reserved,
                      wchar_t* class_name, DWORD* class_length, PFILETIME last_write) {
  return NoThrow([&] {
    return DoRegEnumKeyExW(key, index, name, name_length, reserved, class_name, class_length,
                           last_write);
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length, DWORD* reserved,
                      DWORD* type, BYTE* data, DWORD* size) {
  return NoThrow(
      [&] { return DoRegEnumValueW(key, index, name, name_length, reserved, type, data, size); });
}

LSTATUS RegDeleteValueW(HKEY key, const wchar_t* name) {
  return NoThrow([&] { return DoRegDeleteValueW(key, name); });
}

LSTATUS RegDeleteKeyW(HKEY key, const wchar_t* sub_key) {
  return NoThrow([&] { return DoRegDeleteKeyW(key, sub_key); });
}

namespace orvanta::store::testing {
// Lets a test compare the number of registered handles before and after, to see whether opened
// keys were closed again.
std::size_t OpenHandleCount() { return RegisteredHandleCount(); }
}  // namespace orvanta::store::testing
