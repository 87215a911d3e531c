// One device record: writing it and reading it.
#include "devices/device_keys.h"
#include "devices/device_values.h"
#include "devices/record_values.h"
#include "devices/version_filter.h"
#include "orvanta/devices.h"
#include "platform/failure_boundary.h"
#include "registry/process_strings.h"
#include "registry/value_writes.h"

using orvanta::devices::DeviceKeyPath;
using orvanta::devices::IsDeviceName;

int AddOrReplaceDeviceInfo(device_info& record) {
  if (!IsDeviceName(record.name)) return 0;
  return orvanta::AtBoundary(0, [&] {
    CString path = DeviceKeyPath(record.name);
    // The key and all of its values in one set of changes: one commit, and no reader sees half a
    // record.
    orvanta::registry::ValueWrites writes(HKEY_LOCAL_MACHINE,
                                          orvanta::registry::RootBasedPath(path));
    orvanta::devices::AddRecordValues(record, writes);
    if (writes.Apply() == ERROR_SUCCESS) return 1;
    // Nothing was written. The writes of an existing device were never checked, so it still gets
    // 1, as a process that may not write the machine root always has.
    return orvanta::devices::MachineKeyExists(path) ? 1 : 0;
  });
}

int GetDeviceInfo(device_info& record) {
  if (!IsDeviceName(record.name)) return 0;
  // A read that runs out of memory may have filled some members and not others.
  return orvanta::AtBoundary(0, [&] {
    CString version = orvanta::devices::DataSystemVersion();
    CKRegKey key(HKEY_LOCAL_MACHINE, DeviceKeyPath(record.name), 0, 0);
    // All of its values at one moment, so that a record rewritten meanwhile is read whole, old or
    // new.
    orvanta::registry::KeyValues values;
    if (!key.IsValid() || !values.Read(key, orvanta::devices::kDeviceValueNames)) return 0;
    orvanta::devices::ReadOtherValues(values, version, record);
    orvanta::devices::ReadOrvaVersion(values, version, record);
    return 1;
  });
}
