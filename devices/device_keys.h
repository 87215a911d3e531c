// Where the device keys live, relative to the top registry key, and which device names may be
// used as key names.
#ifndef ORVANTA_DEVICES_DEVICE_KEYS_H_
#define ORVANTA_DEVICES_DEVICE_KEYS_H_

#include "orvanta/afx.h"

namespace orvanta::devices {

inline constexpr wchar_t kDevicesKey[] = L"Devices";
inline constexpr wchar_t kCurrentConfigKey[] = L"CurrentConfig";
inline constexpr wchar_t kMassSpecDefaultsKey[] = L"Defaults\\Mass Spectrometer";

// A name that is one key name: not empty, at most 255 characters, no backslash, no zero
// character. Anything else would name the parent key itself, a key further down, or another
// device's key.
bool IsDeviceName(const CString& name);

// "Devices\<name>" and "CurrentConfig\<name>".
CString DeviceKeyPath(const CString& name);
CString ConfigEntryPath(const CString& name);

// Whether the key `path` (relative to the top registry key) of the machine root exists.
bool MachineKeyExists(const wchar_t* path);

}  // namespace orvanta::devices

#endif  // ORVANTA_DEVICES_DEVICE_KEYS_H_
