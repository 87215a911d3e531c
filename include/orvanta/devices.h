// The instrument configuration: one record per installed device, the device types, the current
// configuration and the device lists.
//
// Everything lives in the machine root (HKEY_LOCAL_MACHINE), below the top registry key (see
// regkey.h; initially "Software\Kelvane\Orvanta\"):
//
//   Devices\<name>               the record of an installed device: the values listed below
//   CurrentConfig\<name>         an empty key: the device belongs to the current configuration
//   Defaults\Mass Spectrometer   defaults of the programs that drive mass spectrometers; this
//                                library hands out the key and neither reads nor writes it
//
// The device lists take their names from "CurrentConfig" or "Devices" below the fixed product key
// "Software\Kelvane\Orvanta\" (through KEnumKeys), and read each record below the top registry
// key. The two are the same tree unless a host moved the top registry key with SetTopRegistryKey;
// then a device is listed only when its name is in the fixed tree and its record in the moved one.
// KEnumKeys opens its key for reading and writing, so a process that may not write the machine
// root gets empty lists (it can still read single records with GetDeviceInfo).
//
// Device names. A name is the name of the device's key, so it must be one: not empty, at most 255
// characters, without a backslash and without a zero character. Every function that takes a name
// refuses any other with 0 and creates, writes and deletes nothing.
//
// The data system version is GetOrvantaVersionString() (settings.h). A record matches it when it
// has no "OrvaVersion" value or that value equals the version, compared without regard to letter
// case; a record is out of date when its "OrvaVersion" differs. The comparison is the same on
// every platform and in every locale: each UTF-16 unit stands for its simple upper case in Unicode
// 14.0 where that is a single unit of the Basic Multilingual Plane, else for itself (so "ß" and
// "SS" differ, and a Turkish locale changes nothing). The library carries that table; on Linux
// its store compares key and value names by it too.
//
// Every int result is 1 for success and 0 for failure unless said otherwise; list functions return
// the number of entries they appended. Callers own every record, array and key object; a function
// that fills an array empties it first unless said otherwise. Memory that runs out fails a call
// (0); a list cut short so returns the entries appended until then. Nothing here throws, keeps
// state between calls or takes a lock: a list made while another thread or process changes the
// devices may miss a device. A record is written in one commit and read at one moment, so a
// reader sees it whole, as it was before a rewrite or after; on Windows, whose registry has no
// transaction, a reader may still see a record half rewritten.
#ifndef ORVANTA_DEVICES_H_
#define ORVANTA_DEVICES_H_

#include "orvanta/afx.h"
#include "orvanta/export.h"
#include "orvanta/regkey.h"

// The kind of a device. Each value has a display text (TranslateDeviceTypeToString), in the
// library's string table under id 11750 + the value; every other value shows as "Invalid" (11757).
enum eDeviceTypes : int {
  eMS = 0,        // "MS": mass spectrometer
  eLC = 1,        // "LC": liquid chromatograph
  eGC = 2,        // "GC": gas chromatograph
  eAS = 3,        // "AS": autosampler
  eDetector = 4,  // "Detector"
  eOther = 5,     // "Other": any other device
  eAll = 6,       // "All": no device kind; selects every type in GetConfiguredDevicesOfType
};

// The type of a record whose device key holds no readable "Device Type" (none, one that is not
// text, or a text that does not start with a number), and of a default-made record. No valid
// device has it, so GetConfiguredDevicesOfType counts such a device only under eAll. It shows as
// "Invalid".
inline constexpr eDeviceTypes kUnknownDeviceType = static_cast<eDeviceTypes>(-1);

// One device. Each member but `name` is a text value of that name in the device key; `name` is
// the key's own name. The library gives meaning only to `name`, `device_type`, `version` and
// `orva_version`; the other texts are stored and returned unchanged.
struct device_info {
  CString ui;                  // "UI"
  CString cfg_ui;              // "CFGUI"
  CString status;              // "Status"
  CString vir_dev;             // "VirDev"
  CString description;         // "Description"
  CString name;                // the name of the device key below "Devices"
  CString req_dev;             // "ReqDev"
  CString hlp_fname;           // "HlpFName"
  CString hlp_flbl;            // "HlpFLbl"
  CString tune_hlp_fname;      // "TuneHlpFName"
  CString tune_hlp_flbl;       // "TuneHlpFLbl"
  CString direct_control_ocx;  // "DirectControlOCX"
  CString version;             // "Version": the device software's version
  CString orva_version;        // "OrvaVersion": the data system version the record belongs to
  eDeviceTypes device_type = kUnknownDeviceType;  // "Device Type", stored as decimal text
  CString app_id;                                 // "AppID"
  CString server_name;                            // "ServerName"
  CString server_short_name;                      // "ServerShortName"
};

// A device type and its display text.
struct device_type_info {
  CString name;
  eDeviceTypes type = kUnknownDeviceType;
};

// --- One record ---

// Writes the record into "Devices\<record.name>", creating the key (and "Devices") when missing:
// all seventeen values, empty members as empty text, with the key in one commit, all of them or
// none; other values and sub-keys of the key stay. 0 when the device has no key and the record
// cannot be written (nothing is made then). The writes of an existing device are not checked: a
// process that may not write the machine root gets 1 for it and changes nothing.
ORVANTA_API int AddOrReplaceDeviceInfo(device_info& record);

// Reads the record of the device `record.name`. A missing text value leaves that member as the
// caller set it; a missing "Version" or "OrvaVersion" gives the data system version; a missing
// "Device Type" gives kUnknownDeviceType. 1 also for a key without values; 0, with the record
// untouched, when the device has no key.
ORVANTA_API int GetDeviceInfo(device_info& record);

// Sets `path` to "Devices": the parent key of the records, relative to the top registry key.
ORVANTA_API void GetDevicesRegistryKey(CString& path);

// Makes `key` name "Defaults\Mass Spectrometer" in the machine root (not creating it), whatever it
// named before, and returns its validity: 1 when the key exists.
ORVANTA_API int GetMassSpecDefaultsKey(CKRegKey& key);

// --- Device types ---

// Fills `types` with the seven types eMS .. eAll and their texts, in that order; returns 7.
ORVANTA_API int GetDeviceTypeInfo(CArray<device_type_info, device_type_info&>& types);

// Sets `text` to the display text of `type` ("Invalid" for a value outside eMS .. eAll; empty if
// the string table lacks it) and returns `text` itself.
ORVANTA_API CString& TranslateDeviceTypeToString(eDeviceTypes type, CString& text);

// --- The current configuration ---

// Adds an installed device to the current configuration by making its empty "CurrentConfig" key
// (and "CurrentConfig" when missing). 1 when the entry was made or was there already; 0 for a
// device without a record (nothing is made) or when the entry cannot be made. The record's
// version is not looked at.
ORVANTA_API int AddDeviceToCurrentConfig(CString& name);

// Removes the device's "CurrentConfig" entry, or a value of that name there if there is one. 1
// whenever "CurrentConfig" exists, whether or not the device was in it; 0 when it does not.
ORVANTA_API int RemoveDeviceFromCurrentConfig(CString& name);

// Removes the device from the current configuration and its key below "Devices" with all it
// holds (or a value of that name there if there is one), in one commit. 1 whenever "Devices"
// exists or could be made (a missing "Devices" is created, empty); 0 otherwise, and then nothing
// is changed.
ORVANTA_API int DeleteDeviceInfo(CString& name);

// --- Device lists ---
//
// Each reads the records afresh, in the store's order of the names, and skips a name without a
// device key. In a listed record a missing text value is empty, a missing "Version" or
// "OrvaVersion" is the data system version, and `name` is the listed name. `all_versions` 0 keeps
// only the records that match the data system version; any other value keeps every record.

// The devices of the current configuration.
ORVANTA_API int GetConfiguredDevicesInfo(CArray<device_info, device_info&>& devices,
                                         int all_versions);

// Every installed device.
ORVANTA_API int GetAvailableDevicesInfo(CArray<device_info, device_info&>& devices,
                                        int all_versions);

// The names of the configured devices of `type` (of every type for eAll), in list order.
ORVANTA_API int GetConfiguredDevicesOfType(eDeviceTypes type, CStringArray& names,
                                           int all_versions);

// The installed devices whose records are out of date. For each one a word is appended to
// `configured`, 1 when the device is in the current configuration and 0 otherwise; `configured`
// is not emptied first, so its words for this call start at its former size.
ORVANTA_API int GetOutOfDateDevicesInfo(CArray<device_info, device_info&>& devices,
                                        CWordArray& configured);

// When exactly one matching configured device is an autosampler (eAS), makes `key` name its
// device key (not creating it) and returns that key's validity. Otherwise 0, with `key` untouched.
ORVANTA_API int GetCurrentAutosamplerKey(CKRegKey& key);

#endif  // ORVANTA_DEVICES_H_
