// The current configuration: adding a device to it, removing one, and deleting a device outright.
#include <string>
#include <utility>
#include <vector>

#include "devices/device_keys.h"
#include "orvanta/devices.h"
#include "platform/failure_boundary.h"
#include "platform/registry.h"
#include "platform/registry_changes.h"
#include "registry/key_frame.h"
#include "registry/process_strings.h"

using orvanta::devices::IsDeviceName;
using orvanta::platform::Change;

namespace {

// A change of `kind` to the key `path` below the machine root, for the value `name` of it.
Change ChangeOf(Change::Kind kind, std::wstring path, const wchar_t* name = L"") {
  Change change;
  change.kind = kind;
  change.path = std::move(path);
  change.name = name;
  return change;
}

bool HasValue(CKRegKey& key, const wchar_t* name) {
  return orvanta::registry::KeyFrame::Run(key, orvanta::registry::kReadAccess, [&](HKEY handle) {
    return RegQueryValueExW(handle, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  });
}

// What CKRegKey::Delete(name) removes below `parent`, the key object of `parent_path`: the value
// `name` when the key has one, else the sub-key `name` with everything below it. As a change, so
// that a removal and what goes with it are one commit however much the sub-key holds.
Change RemovalBelow(CKRegKey& parent, const wchar_t* parent_path, const CString& name) {
  std::wstring path = orvanta::registry::RootBasedPath(parent_path);
  if (HasValue(parent, name)) return ChangeOf(Change::Kind::kDeleteValue, path, name);
  orvanta::registry::KeyFrame::AppendName(name, &path);
  return ChangeOf(Change::Kind::kDeleteTree, path);
}

// The removal of the device's "CurrentConfig" entry, when there is a "CurrentConfig".
bool AddConfigEntryRemoval(const CString& name, std::vector<Change>& changes) {
  CKRegKey config(HKEY_LOCAL_MACHINE, orvanta::devices::kCurrentConfigKey, 0, 0);
  if (!config.IsValid()) return false;
  changes.push_back(RemovalBelow(config, orvanta::devices::kCurrentConfigKey, name));
  return true;
}

}  // namespace

int AddDeviceToCurrentConfig(CString& name) {
  if (!IsDeviceName(name)) return 0;
  return orvanta::AtBoundary(0, [&] {
    device_info record;
    record.name = name;
    // Only a device whose record can be read gets an entry; the record itself is then dropped.
    if (!GetDeviceInfo(record)) return 0;
    CKRegKey entry(HKEY_LOCAL_MACHINE, orvanta::devices::ConfigEntryPath(name), 1, 0);
    return entry.IsValid();
  });
}

int RemoveDeviceFromCurrentConfig(CString& name) {
  if (!IsDeviceName(name)) return 0;
  return orvanta::AtBoundary(0, [&] {
    std::vector<Change> changes;
    if (!AddConfigEntryRemoval(name, changes)) return 0;
    orvanta::platform::ApplyChanges(HKEY_LOCAL_MACHINE, changes);  // not checked, as documented
    return 1;
  });
}

int DeleteDeviceInfo(CString& name) {
  if (!IsDeviceName(name)) return 0;
  return orvanta::AtBoundary(0, [&] {
    // The entry, the device key and a missing "Devices" made: one set of changes, one commit.
    std::vector<Change> changes;
    AddConfigEntryRemoval(name, changes);
    CKRegKey devices(HKEY_LOCAL_MACHINE, orvanta::devices::kDevicesKey, 0, 0);
    if (devices.IsValid()) {
      changes.push_back(RemovalBelow(devices, orvanta::devices::kDevicesKey, name));
    } else {
      changes.push_back(ChangeOf(Change::Kind::kCreateKey,
                                 orvanta::registry::RootBasedPath(orvanta::devices::kDevicesKey)));
    }
    if (orvanta::platform::ApplyChanges(HKEY_LOCAL_MACHINE, changes) == ERROR_SUCCESS) return 1;
    // Nothing was changed. The removals were never checked: an existing "Devices" still gives 1.
    return orvanta::devices::MachineKeyExists(orvanta::devices::kDevicesKey) ? 1 : 0;
  });
}
