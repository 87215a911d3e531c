// Moving a device record between a device_info and the values of its device key, by the one
// table of device_values.h.
#ifndef ORVANTA_DEVICES_RECORD_VALUES_H_
#define ORVANTA_DEVICES_RECORD_VALUES_H_

#include "orvanta/devices.h"
#include "registry/key_values.h"
#include "registry/value_writes.h"

namespace orvanta::devices {

// Adds every value of the table, in its order, from `record` to the writes of its device key.
void AddRecordValues(const device_info& record, registry::ValueWrites& writes);

// The readers take the record's values read at one moment, those of kDeviceValueNames.

// Reads "OrvaVersion" into record.orva_version, or `version` when it is missing. Returns whether
// the value was there.
bool ReadOrvaVersion(const registry::KeyValues& values, const CString& version,
                     device_info& record);

// Reads every other value of the table into `record`: a missing text leaves its member alone, a
// missing "Version" gives `version`, a missing or unreadable "Device Type" kUnknownDeviceType.
void ReadOtherValues(const registry::KeyValues& values, const CString& version,
                     device_info& record);

}  // namespace orvanta::devices

#endif  // ORVANTA_DEVICES_RECORD_VALUES_H_
