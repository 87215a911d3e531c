// One device record: writing it and reading it.
#include "devices/device_keys.h"
#include "devices/record_values.h"
#include "devices/version_filter.h"
#include "orvanta/devices.h"
#include "platform/failure_boundary.h"

using orvanta::devices::DeviceKeyPath;
using orvanta::devices::IsDeviceName;

int AddOrReplaceDeviceInfo(device_info& record) {
  if (!IsDeviceName(record.name)) return 0;
  return orvanta::AtBoundary(0, [&] {
    CKRegKey key(HKEY_LOCAL_MACHINE, DeviceKeyPath(record.name), 1, 0);
    if (!key.IsValid()) return 0;
    orvanta::devices::WriteRecordValues(key, record);
    return 1;
  });
}

int GetDeviceInfo(device_info& record) {
  if (!IsDeviceName(record.name)) return 0;
  // A read that runs out of memory may have filled some members and not others.
  return orvanta::AtBoundary(0, [&] {
    CString version = orvanta::devices::DataSystemVersion();
    CKRegKey key(HKEY_LOCAL_MACHINE, DeviceKeyPath(record.name), 0, 0);
    // Held open for all of its values, as the device scan holds it.
    if (!key.IsValid() || !key.Open(KEY_READ)) return 0;
    orvanta::devices::ReadOtherValues(key, version, record);
    orvanta::devices::ReadOrvaVersion(key, version, record);
    return 1;
  });
}
