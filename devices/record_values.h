// Moving a device record between a device_info and the values of its device key, by the one
// table of device_values.h.
#ifndef ORVANTA_DEVICES_RECORD_VALUES_H_
#define ORVANTA_DEVICES_RECORD_VALUES_H_

#include "orvanta/devices.h"
#include "orvanta/regkey.h"

namespace orvanta::devices {

// Writes every value of the table, in its order, from `record`; the single results are not
// looked at.
void WriteRecordValues(CKRegKey& key, const device_info& record);

// Reads "OrvaVersion" into record.orva_version, or `version` when it is missing. Returns whether
// the value was there.
bool ReadOrvaVersion(CKRegKey& key, const CString& version, device_info& record);

// Reads every other value of the table into `record`: a missing text leaves its member alone, a
// missing "Version" gives `version`, a missing or unreadable "Device Type" kUnknownDeviceType.
void ReadOtherValues(CKRegKey& key, const CString& version, device_info& record);

}  // namespace orvanta::devices

#endif  // ORVANTA_DEVICES_RECORD_VALUES_H_
