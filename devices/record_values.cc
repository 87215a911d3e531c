#include "devices/record_values.h"

#include <cwchar>

#include "devices/device_values.h"
#include "registry/number_text.h"

namespace orvanta::devices {
namespace {

// The stored type text, when it starts with a number as wcstol reads one. A text without one is
// not taken as 0: that would make the device a mass spectrometer.
eDeviceTypes ReadDeviceType(const registry::KeyValues& key, const DeviceValue& value) {
  CString text;
  if (!key.ReadStr(IndexOf(value), text)) return kUnknownDeviceType;
  wchar_t* end = nullptr;
  std::wcstol(text.GetString(), &end, 0);
  if (end == text.GetString()) return kUnknownDeviceType;
  return static_cast<eDeviceTypes>(orvanta::registry::ParseInt(text.GetString()));
}

// A version text, or `version` when it is missing; whether it was there.
bool ReadVersionText(const registry::KeyValues& key, const DeviceValue& value,
                     const CString& version, device_info& record) {
  CString text;
  bool present = key.ReadStr(IndexOf(value), text);
  record.*value.text = present ? text : version;
  return present;
}

}  // namespace

void AddRecordValues(const device_info& record, registry::ValueWrites& writes) {
  for (const DeviceValue& value : kDeviceValues) {
    if (value.kind == ValueKind::kDeviceType) {
      writes.Int(value.name, record.device_type);
    } else {
      writes.Str(value.name, (record.*value.text).GetString());
    }
  }
}

bool ReadOrvaVersion(const registry::KeyValues& key, const CString& version, device_info& record) {
  return ReadVersionText(key, ValueOf(ValueKind::kOrvaVersion), version, record);
}

void ReadOtherValues(const registry::KeyValues& key, const CString& version, device_info& record) {
  for (const DeviceValue& value : kDeviceValues) {
    switch (value.kind) {
      case ValueKind::kText:
        key.ReadStr(IndexOf(value), record.*value.text);
        break;
      case ValueKind::kVersion:
        ReadVersionText(key, value, version, record);
        break;
      case ValueKind::kOrvaVersion:
        break;
      case ValueKind::kDeviceType:
        record.device_type = ReadDeviceType(key, value);
        break;
    }
  }
}

}  // namespace orvanta::devices
