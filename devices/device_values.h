// The values of a device record: one table, in the order the writer stores them, that the writer,
// the single-record reader and the device scan all go by, so that a value name cannot differ
// between them.
#ifndef ORVANTA_DEVICES_DEVICE_VALUES_H_
#define ORVANTA_DEVICES_DEVICE_VALUES_H_

#include <array>
#include <cstddef>
#include <iterator>

#include "orvanta/devices.h"

namespace orvanta::devices {

enum class ValueKind {
  kText,         // a text that the library stores and returns unchanged
  kVersion,      // "Version": the data system version stands in when it is missing
  kOrvaVersion,  // "OrvaVersion": the same default; the version filter reads it
  kDeviceType,   // "Device Type": decimal text
};

struct DeviceValue {
  const wchar_t* name;
  ValueKind kind;
  CString device_info::*text;  // the member it fills; null for the device type
};

inline constexpr DeviceValue kDeviceValues[] = {
    {L"UI", ValueKind::kText, &device_info::ui},
    {L"CFGUI", ValueKind::kText, &device_info::cfg_ui},
    {L"Status", ValueKind::kText, &device_info::status},
    {L"VirDev", ValueKind::kText, &device_info::vir_dev},
    {L"Description", ValueKind::kText, &device_info::description},
    {L"ReqDev", ValueKind::kText, &device_info::req_dev},
    {L"HlpFName", ValueKind::kText, &device_info::hlp_fname},
    {L"HlpFLbl", ValueKind::kText, &device_info::hlp_flbl},
    {L"TuneHlpFName", ValueKind::kText, &device_info::tune_hlp_fname},
    {L"TuneHlpFLbl", ValueKind::kText, &device_info::tune_hlp_flbl},
    {L"Version", ValueKind::kVersion, &device_info::version},
    {L"OrvaVersion", ValueKind::kOrvaVersion, &device_info::orva_version},
    {L"DirectControlOCX", ValueKind::kText, &device_info::direct_control_ocx},
    {L"Device Type", ValueKind::kDeviceType, nullptr},
    {L"AppID", ValueKind::kText, &device_info::app_id},
    {L"ServerName", ValueKind::kText, &device_info::server_name},
    {L"ServerShortName", ValueKind::kText, &device_info::server_short_name},
};
inline constexpr std::size_t kDeviceValueCount = std::size(kDeviceValues);
static_assert(kDeviceValueCount == 17);

// The names of the table, in its order, for reading them all at once.
inline constexpr auto kDeviceValueNames = [] {
  std::array<const wchar_t*, kDeviceValueCount> names{};
  for (std::size_t i = 0; i < kDeviceValueCount; ++i) names[i] = kDeviceValues[i].name;
  return names;
}();

// The place of `value`, an entry of the table, in it.
inline std::size_t IndexOf(const DeviceValue& value) {
  return static_cast<std::size_t>(&value - kDeviceValues);
}

// The one entry of `kind` (for the kinds that have one entry).
constexpr const DeviceValue& ValueOf(ValueKind kind) {
  for (const DeviceValue& value : kDeviceValues) {
    if (value.kind == kind) return value;
  }
  return kDeviceValues[0];  // not reached for the three single kinds
}

}  // namespace orvanta::devices

#endif  // ORVANTA_DEVICES_DEVICE_VALUES_H_
