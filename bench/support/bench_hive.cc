/*
 * Lays out a benchmark hive as one list of registry changes, applies that list in a single call
 * and copies the resulting data file for the raw LMDB baseline. Paths, names and texts come from
 * functions of an index, which the benchmarks call as well to know what to read, so a changed
 * format reaches the writer and the readers together. WriteHive has to finish before CopyHive,
 * which takes the data file as it then stands.
 */
#include "bench/support/bench_hive.h"

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <system_error>

#include "devices/device_values.h"
#include "platform/registry_changes.h"

namespace orvanta::bench {
namespace {

using platform::Change;

// The format has to take exactly one int, and the result with its terminator has to fit in 64 wide
// characters.
std::wstring Numbered(const wchar_t* format, int i) {
  wchar_t text[64];
  std::swprintf(text, std::size(text), format, i);
  return text;
}

void SetText(std::vector<Change>& changes, const std::wstring& path, const std::wstring& name,
             const std::wstring& text) {
  changes.push_back({Change::Kind::kSetValue, FullPath(path), name, REG_SZ, SzBytes(text)});
}

// The key itself comes first, so a count of 0 still leaves an empty key that can be opened and
// listed.
void CreateKeys(std::vector<Change>& changes, const std::wstring& path, int count) {
  changes.push_back({Change::Kind::kCreateKey, FullPath(path), L"", REG_NONE, {}});
  for (int i = 0; i < count; ++i) {
    changes.push_back(
        {Change::Kind::kCreateKey, FullPath(path + L"\\" + SubKeyName(i)), L"", REG_NONE, {}});
  }
}

std::wstring DeviceValue(const devices::DeviceValue& value, int device) {
  switch (value.kind) {
    case devices::ValueKind::kDeviceType:
      // Types cycle through 0 to 5: device 7 gets "1".
      return std::to_wstring(device % 6);
    case devices::ValueKind::kOrvaVersion:
      return kSystemVersion;
    default:
      return DeviceValueText(value.name, device);
  }
}

// With 20 devices of 17 values and 1,000 listed names this makes 2 + 1,000 + 340 + 10,001 + 1,001
// + 1 = 12,345 changes, the two odd ones being the parent keys that CreateKeys adds.
std::vector<Change> Layout(const HiveShape& shape) {
  std::vector<Change> changes;
  SetText(changes, L"Global", kTypicalSetting, L"1");
  SetText(changes, L"Global", L"Version", kSystemVersion);
  for (int i = 0; i < kSettings; ++i)
    SetText(changes, SettingPath(i), SettingName(i), SettingText(i));
  for (int device = 0; device < shape.devices; ++device) {
    for (const devices::DeviceValue& value : devices::kDeviceValues) {
      SetText(changes, DevicePath(device), value.name, DeviceValue(value, device));
    }
  }
  CreateKeys(changes, kWidePath, kWideNames);
  CreateKeys(changes, kListedPath, shape.listed_names);
  SetText(changes, kTouchPath, kTouchName, L"0");
  return changes;
}

}  // namespace

std::wstring ApplicationPath(int application) {
  return Numbered(L"Applications\\Application %03d", application);
}
std::wstring OptionName(int option) { return Numbered(L"Option %d", option); }

// Settings in turn go from key to key, as a program's reads of unrelated settings do.
std::wstring SettingPath(int i) { return ApplicationPath(i % kApplications); }
// Setting 234 is "Option 2" of "Application 034". The quotient moves on only after every
// application has had its turn, so the 1,000 pairs of path and name are distinct.
std::wstring SettingName(int i) { return OptionName(i / kApplications); }
std::wstring SettingText(int i) { return Numbered(L"value of setting %d", i); }

std::wstring DevicePath(int device) { return L"Devices\\" + DeviceName(device); }
std::wstring DeviceName(int device) { return Numbered(L"Device %05d", device); }
std::wstring DeviceValueText(const wchar_t* value_name, int device) {
  return std::wstring(value_name) + L" of device " + std::to_wstring(device) + L", driver 4.2";
}
// Zero padding to six digits keeps the names equally long and in numeric order when sorted as
// text, up to 999,999.
std::wstring SubKeyName(int i) { return Numbered(L"Channel %06d", i); }

std::wstring FullPath(const std::wstring& path) { return std::wstring(kProductKey) + L"\\" + path; }

bool WriteHive(HKEY root, const HiveShape& shape) {
  std::vector<Change> changes = Layout(shape);
  if (platform::ApplyChanges(root, changes) != ERROR_SUCCESS) return false;
  std::printf("hive: %zu changes written (%d devices, %d listed sub-keys)\n", changes.size(),
              shape.devices, shape.listed_names);
  std::fflush(stdout);
  return true;
}

bool CopyHive(const std::filesystem::path& hive_folder, const std::filesystem::path& copy_folder) {
  std::error_code error;
  std::filesystem::create_directories(copy_folder, error);
  if (error) return false;
  // An earlier copy is replaced, so the folder may be used again; a failure gives false, not an
  // exception.
  return std::filesystem::copy_file(hive_folder / "data.mdb", copy_folder / "data.mdb",
                                    std::filesystem::copy_options::overwrite_existing, error);
}

// Each character gives one 16-bit unit, low byte first: "1" becomes 31 00 00 00 in hexadecimal,
// the last two bytes being the terminator.
std::vector<BYTE> SzBytes(const std::wstring& text) {
  std::vector<BYTE> bytes;
  for (wchar_t c : text) {
    auto unit = static_cast<std::uint32_t>(c);
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
  }
  bytes.insert(bytes.end(), 2, 0);
  return bytes;
}

}  // namespace orvanta::bench
