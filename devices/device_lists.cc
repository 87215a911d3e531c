// The device lists, each a variant of the device scan.
#include "devices/device_keys.h"
#include "devices/device_scan.h"
#include "orvanta/devices.h"
#include "platform/failure_boundary.h"

using orvanta::devices::KeepFor;
using orvanta::devices::ScanDevices;

// The names come from "CurrentConfig" but the records from "Devices", so an entry without a device
// key is left out.
int GetConfiguredDevicesInfo(CArray<device_info, device_info&>& devices, int all_versions) {
  return ScanDevices(orvanta::devices::kCurrentConfigKey, KeepFor(all_versions), devices, nullptr);
}

int GetAvailableDevicesInfo(CArray<device_info, device_info&>& devices, int all_versions) {
  return ScanDevices(orvanta::devices::kDevicesKey, KeepFor(all_versions), devices, nullptr);
}

// The scan empties `devices` but only appends to `configured`, so the two line up by index when
// `configured` comes in empty.
int GetOutOfDateDevicesInfo(CArray<device_info, device_info&>& devices, CWordArray& configured) {
  return ScanDevices(orvanta::devices::kDevicesKey, orvanta::devices::Keep::kOutOfDate, devices,
                     &configured);
}

int GetConfiguredDevicesOfType(eDeviceTypes type, CStringArray& names, int all_versions) {
  // Emptied outside the boundary, so a list that ends early does not count the caller's old names.
  names.RemoveAll();
  // Memory that runs out ends the list; the names appended by then stay, and are counted.
  orvanta::AtBoundary([&] {
    CArray<device_info, device_info&> devices;
    if (GetConfiguredDevicesInfo(devices, all_versions) == 0) return;
    for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
      // eAll takes every device, including those of unknown type.
      if (type == eAll || devices[i].device_type == type) names.Add(devices[i].name);
    }
  });
  return static_cast<int>(names.GetSize());
}

int GetCurrentAutosamplerKey(CKRegKey& key) {
  return orvanta::AtBoundary(0, [&] {
    CStringArray autosamplers;
    // Exactly one must be configured: none or two give 0. The zero flag leaves out devices of
    // another version, so one matching and one out of date still count as one.
    if (GetConfiguredDevicesOfType(eAS, autosamplers, 0) != 1) return 0;
    return key.Init(HKEY_LOCAL_MACHINE, orvanta::devices::DeviceKeyPath(autosamplers[0]), 0);
  });
}
