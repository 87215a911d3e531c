// The keys that the device functions hand out to callers.
#include "devices/device_keys.h"
#include "orvanta/devices.h"

void GetDevicesRegistryKey(CString& path) { path = orvanta::devices::kDevicesKey; }

int GetMassSpecDefaultsKey(CKRegKey& key) {
  key = CKRegKey(HKEY_LOCAL_MACHINE, orvanta::devices::kMassSpecDefaultsKey, 0, 0);
  return key.IsValid();
}
