// The current configuration: adding a device to it, removing one, and deleting a device outright.
#include "devices/device_keys.h"
#include "orvanta/devices.h"
#include "platform/failure_boundary.h"

using orvanta::devices::IsDeviceName;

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
  CKRegKey config(HKEY_LOCAL_MACHINE, orvanta::devices::kCurrentConfigKey, 0, 0);
  if (!config.IsValid()) return 0;
  // The result is not looked at, so a device without an entry still gives 1.
  config.Delete(name);
  return 1;
}

int DeleteDeviceInfo(CString& name) {
  if (!IsDeviceName(name)) return 0;
  // The entry goes first, so that it does not outlast the device key; a 0 here does not stop the
  // deletion.
  RemoveDeviceFromCurrentConfig(name);
  CKRegKey devices(HKEY_LOCAL_MACHINE, orvanta::devices::kDevicesKey, 1, 0);
  if (!devices.IsValid()) return 0;
  devices.Delete(name);
  return 1;
}
