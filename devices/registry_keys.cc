// The keys that the device functions hand out to callers.
#include "devices/device_keys.h"
#include "orvanta/devices.h"
#include "platform/failure_boundary.h"

void GetDevicesRegistryKey(CString& path) {
  orvanta::AtBoundary([&] { path = orvanta::devices::kDevicesKey; });  // unchanged without memory
}

int GetMassSpecDefaultsKey(CKRegKey& key) {
  key = CKRegKey(HKEY_LOCAL_MACHINE, orvanta::devices::kMassSpecDefaultsKey, 0, 0);
  return key.IsValid();
}
