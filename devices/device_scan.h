// The device scan behind every device list: enumerate names, read each record afresh, filter it by
// version, append it.
#ifndef ORVANTA_DEVICES_DEVICE_SCAN_H_
#define ORVANTA_DEVICES_DEVICE_SCAN_H_

#include "orvanta/devices.h"
#include "orvanta/regkey.h"
#include "registry/key_values.h"

namespace orvanta::devices {

// Which records a scan keeps.
enum class Keep {
  kAll,
  kMatching,   // no "OrvaVersion", or the data system version
  kOutOfDate,  // an "OrvaVersion" other than the data system version
};

// Keep::kAll for a non-zero all-versions flag, else Keep::kMatching.
Keep KeepFor(int all_versions);

// Empties `devices` and appends the kept records of the names that KEnumKeys lists under
// `names_key`, skipping names without a device key. With `configured`, also appends one word per
// record to it: 1 when the device has a "CurrentConfig" entry. Returns the number appended.
int ScanDevices(const wchar_t* names_key, Keep keep, CArray<device_info, device_info&>& devices,
                CWordArray* configured);

// Reads the record of `name` as the scan does, into a fresh `record`, its values into `values`
// (kept by the scan from one device to the next, for their memory): false when it has no key
// below `devices_key` (a key object for "Devices") or `keep` rejects it.
bool ReadScannedRecord(CKRegKey& devices_key, const CString& name, const CString& version,
                       Keep keep, registry::KeyValues& values, device_info& record);

}  // namespace orvanta::devices

#endif  // ORVANTA_DEVICES_DEVICE_SCAN_H_
