#include "devices/device_scan.h"

#include "devices/device_keys.h"
#include "devices/record_values.h"
#include "devices/version_filter.h"
#include "orvanta/regkey.h"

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

bool ReadScannedRecord(const CString& name, const CString& version, Keep keep,
                       device_info& record) {
  CKRegKey key(HKEY_LOCAL_MACHINE, DeviceKeyPath(name), 0, 0);
  // Held open for all of its values, so that the key's path is looked up once, not once a value.
  if (!key.IsValid() || !key.Open(KEY_READ)) return false;
  bool has_orva_version = ReadOrvaVersion(key, version, record);
  if (!Kept(keep, has_orva_version, record.orva_version, version)) return false;
  ReadOtherValues(key, version, record);
  record.name = name;
  return true;
}

int ScanDevices(const wchar_t* names_key, Keep keep, CArray<device_info, device_info&>& devices,
                CWordArray* configured) {
  devices.RemoveAll();
  CStringArray names;
  if (KEnumKeys(names_key, names) == 0) return 0;
  CString version = DataSystemVersion();
  int count = 0;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    device_info record;
    if (!ReadScannedRecord(names[i], version, keep, record)) continue;
    devices.Add(record);
    ++count;
    if (configured != nullptr) configured->Add(IsConfigured(names[i]) ? 1 : 0);
  }
  return count;
}

}  // namespace orvanta::devices
