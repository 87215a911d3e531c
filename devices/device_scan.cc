#include "devices/device_scan.h"

#include "devices/device_keys.h"
#include "devices/device_values.h"
#include "devices/record_values.h"
#include "devices/version_filter.h"
#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"
#include "registry/key_frame.h"

namespace orvanta::devices {
namespace {

bool Kept(Keep keep, bool has_orva_version, const CString& orva_version, const CString& version) {
  bool out_of_date = has_orva_version && !SameVersion(orva_version, version);
  switch (keep) {
    case Keep::kAll:
      return true;
    case Keep::kMatching:
      return !out_of_date;
    case Keep::kOutOfDate:
      return out_of_date;
  }
  return false;
}

bool IsConfigured(const CString& name) {
  CKRegKey entry(HKEY_LOCAL_MACHINE, ConfigEntryPath(name), 0, 0);
  return entry.IsValid() != 0;
}

}  // namespace

Keep KeepFor(int all_versions) { return all_versions != 0 ? Keep::kAll : Keep::kMatching; }

bool ReadScannedRecord(CKRegKey& devices_key, const CString& name, const CString& version,
                       Keep keep, registry::KeyValues& values, device_info& record) {
  // Below the "Devices" key object rather than from the root: the same key, and its path is then
  // looked up once per scan instead of once per device (below its handle, when the scan holds it
  // open). Found by opening it; its values are read at one moment, so a record rewritten
  // meanwhile is listed whole, old or new.
  CKRegKey key;
  if (!registry::KeyFrame::OpenBelow(key, devices_key, name, KEY_READ)) return false;
  if (!values.Read(key, kDeviceValueNames)) return false;
  bool has_orva_version = ReadOrvaVersion(values, version, record);
  if (!Kept(keep, has_orva_version, record.orva_version, version)) return false;
  ReadOtherValues(values, version, record);
  record.name = name;
  return true;
}

int ScanDevices(const wchar_t* names_key, Keep keep, CArray<device_info, device_info&>& devices,
                CWordArray* configured) {
  devices.RemoveAll();
  // Memory that runs out ends the scan; the records appended by then stay, and are counted.
  AtBoundary([&] {
    CStringArray names;
    if (KEnumKeys(names_key, names) == 0) return;
    CString version = DataSystemVersion();
    CKRegKey devices_key(HKEY_LOCAL_MACHINE, kDevicesKey, 0, 0);
    // Held open for the scan, so that each device's key opens below it; a key that no longer opens
    // leaves the object not valid, and then no name has a device key either.
    if (!devices_key.IsValid() || !devices_key.Open(KEY_READ)) return;
    registry::KeyValues values;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
      device_info record;
      if (!ReadScannedRecord(devices_key, names[i], version, keep, values, record)) continue;
      // Looked up only for the lists that report it.
      WORD is_configured = configured != nullptr && IsConfigured(names[i]) ? 1 : 0;
      devices.Add(record);
      if (configured != nullptr) configured->Add(is_configured);
    }
  });
  return static_cast<int>(devices.GetSize());
}

}  // namespace orvanta::devices
