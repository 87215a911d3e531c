// The listing operations over the store: names by index, every name at once, several values at
// once, and values read ahead. A handle keeps the names read so far, so that listing n names by
// index costs O(n).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/store/engine/hive.h"
#include "platform/store/hooks/testing.h"
#include "platform/store/kept/answer_keeping.h"
#include "platform/store/kept/values_ahead.h"
#include "platform/store/registry/handles.h"
#include "platform/store/registry/registry_calls.h"
#include "platform/store/tx/key_path.h"
#include "platform/text/utf16.h"

using orvanta::store::Grants;
using orvanta::store::Hive;
using orvanta::store::KeyHandle;
using orvanta::store::Listing;
using orvanta::store::NameList;
using orvanta::store::NoThrow;
using orvanta::store::Operation;
using orvanta::store::Table;
using orvanta::store::TakeFault;
using orvanta::store::Tx;

namespace {

constexpr std::size_t kListingChunk = 256;
constexpr std::size_t kEveryName = std::numeric_limits<std::size_t>::max();

// Brings the handle's listing of `table` up to date and to at least `needed` names (fewer when
// there are no more), reading on from where the last call stopped, and passes it to `use` under
// the handle's lock.
template <typename Use>
LONG WithListing(KeyHandle& handle, Table table, std::size_t needed, Use&& use) {
  Hive& hive = Hive::Of(handle.root);
  std::lock_guard<std::mutex> lock(handle.mutex);
  Listing& listing = handle.ListingOf(table);
  orvanta::store::HiveState state = hive.State();
  // Without kept answers (answer_keeping.h) the names read by an earlier call count for nothing.
  const bool kept = orvanta::store::AnswersKept();
  bool current =
      kept && listing.started && listing.serial == state.serial && listing.version == state.version;
  if (!current && state.serial != 0) {
    // The same key listed a moment ago, through this handle or another: the names are shared.
    if (auto names = orvanta::store::FindCachedListing(handle.root, state, handle.id, table)) {
      listing = Listing{};
      listing.started = true;
      listing.serial = state.serial;
      listing.version = state.version;
      listing.cursor.complete = true;
      listing.names = std::move(names);
      current = true;
    }
  }
  if (!current || (needed > listing.names->size() && !listing.cursor.complete)) {
    LONG status = hive.Read([&](Tx& tx) {
      if (!kept || !listing.started || listing.serial != state.serial ||
          listing.version != tx.SnapshotId()) {
        listing = Listing{};
        listing.started = true;
        listing.serial = state.serial;
        listing.version = tx.SnapshotId();
        listing.names = std::make_shared<NameList>();
      }
      while (needed > listing.names->size() && !listing.cursor.complete) {
        std::size_t want = std::max(kListingChunk, needed - listing.names->size());
        if (LONG s = tx.ListNames(table, handle.id, want, &listing.cursor, listing.names.get())) {
          return s;
        }
      }
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
      listing = Listing{};
      return status;
    }
    if (listing.cursor.complete && state.serial != 0 && listing.version == state.version) {
      orvanta::store::RememberListing(handle.root, state, handle.id, table, listing.names);
    }
  }
  return use(listing);
}

// Passes the name at `index` of a key's sub-keys or values to `use`.
template <typename Use>
LONG WithListedName(KeyHandle& handle, Table table, DWORD index, Use&& use) {
  return WithListing(handle, table, std::size_t{index} + 1, [&](const Listing& listing) {
    if (index >= listing.names->size()) return ERROR_NO_MORE_ITEMS;
    return use((*listing.names)[index]);
  });
}

// Copies a listed name into the caller's buffer of `*length` wchar_t, terminator included.
LONG CopyName(std::u16string_view units, wchar_t* out, DWORD* length) {
  std::size_t wide = orvanta::text::WideLength(units);
  if (wide + 1 > *length) return ERROR_MORE_DATA;
  orvanta::text::WriteWide(units, out);
  out[wide] = L'\0';
  *length = static_cast<DWORD>(wide);
  return ERROR_SUCCESS;
}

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
  std::u16string found;
  if (LONG status = WithListedName(*handle, Table::kValues, index, [&](std::u16string_view listed) {
        found = listed;
        return ERROR_SUCCESS;
      })) {
    return status;
  }
  if (orvanta::text::WideLength(found) + 1 > *name_length) return ERROR_MORE_DATA;
  // A data buffer that is too small still gets the name, the type and the size it needs, and is
  // left as it was.
  LONG value_status = ERROR_SUCCESS;
  if (type != nullptr || data != nullptr || size != nullptr) {
    std::wstring wide = orvanta::text::ToWide(found);
    value_status = orvanta::store::ReadValue(*handle, wide.c_str(), type, data, size);
    if (value_status != ERROR_SUCCESS && value_status != ERROR_MORE_DATA) return value_status;
  }
  LONG name_status = CopyName(found, name, name_length);
  return name_status != ERROR_SUCCESS ? name_status : value_status;
}

// The complete listing of the sub-keys or values of `key`.
LSTATUS CompleteListing(HKEY key, bool keys, std::shared_ptr<const NameList>* names) {
  if (LONG fault = TakeFault(keys ? Operation::kEnumKey : Operation::kEnumValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (!Grants(*handle, keys ? KEY_ENUMERATE_SUB_KEYS : KEY_QUERY_VALUE)) {
    return ERROR_ACCESS_DENIED;
  }
  return WithListing(*handle, keys ? Table::kKeys : Table::kValues, kEveryName,
                     [&](const Listing& listing) {
                       *names = listing.names;
                       return ERROR_SUCCESS;
                     });
}

LSTATUS DoReadValuesAhead(HKEY key) {
  if (LONG fault = TakeFault(Operation::kEnumValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (!Grants(*handle, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Hive& hive = Hive::Of(handle->root);
  orvanta::store::HiveState state = hive.State();
  // Nothing is held for a hive that is not open: the reads look it up, as they would anyway.
  if (state.serial == 0 || HasValuesAhead(handle->root, state, handle->id)) return ERROR_SUCCESS;
  return hive.Read([&](Tx& tx) { return ReadValuesAheadIn(tx, handle->root, state, handle->id); });
}

LSTATUS DoReadValues(HKEY key, std::span<const wchar_t* const> names,
                     std::vector<orvanta::platform::ValueRead>* values) {
  if (LONG fault = TakeFault(Operation::kQueryValue)) return fault;
  orvanta::store::HandleRef handle = orvanta::store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (!Grants(*handle, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  values->resize(names.size());
  // One read transaction for all of them: a commit cannot come between two of the values.
  return Hive::Of(handle->root).Read([&](Tx& tx) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      orvanta::platform::ValueRead& read = (*values)[i];
      orvanta::store::Utf16Name name;
      orvanta::store::ValueView stored{};
      read.status = orvanta::store::ParseValueName(names[i], &name);
      if (read.status == ERROR_SUCCESS) read.status = tx.GetValue(handle->id, name.view(), &stored);
      if (read.status != ERROR_SUCCESS && read.status != ERROR_FILE_NOT_FOUND &&
          read.status != ERROR_INVALID_PARAMETER) {
        return read.status;
      }
      read.type = read.status == ERROR_SUCCESS ? stored.type : REG_NONE;
      read.data.assign(stored.data, stored.data + (read.status == ERROR_SUCCESS ? stored.size : 0));
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace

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

namespace orvanta::platform {

LSTATUS ListNames(HKEY key, Listed what, std::size_t longest, NameSink& sink) {
  std::shared_ptr<const NameList> names;
  if (LONG status =
          NoThrow([&] { return CompleteListing(key, what == Listed::kSubKeys, &names); })) {
    return status;
  }
  // A complete listing is never changed again: it is read here without the handle's lock, and
  // what the sink throws is the caller's.
  sink.Expect(names->size());
  std::wstring wide;
  for (std::size_t i = 0; i < names->size(); ++i) {
    std::u16string_view units = (*names)[i];
    if (wide.size() < units.size()) wide.resize(units.size());
    std::size_t length = orvanta::text::WriteWide(units, wide.data());
    if (length > longest) return ERROR_MORE_DATA;
    if (!sink.Take(wide.data(), length)) break;
  }
  return ERROR_SUCCESS;
}

LSTATUS ReadValues(HKEY key, std::span<const wchar_t* const> names,
                   std::vector<ValueRead>* values) {
  return NoThrow([&] { return DoReadValues(key, names, values); });
}

LSTATUS ReadValuesAhead(HKEY key) {
  return NoThrow([&] { return DoReadValuesAhead(key); });
}

}  // namespace orvanta::platform
