// The hive that the benchmarks read: shaped like an installation's, so that lookups walk a B-tree
// of a real hive's depth rather than a handful of records. Laid out below the product's key in one
// batch (the fixture is not what is measured), then copied for the raw LMDB baselines.
//
//   Global                                   the typical settings, "Version" among them
//   Applications\Application NNN             100 keys of 10 settings each ("Option N")
//   Devices\Device NNNNN                     the installed devices, 17 values each
//   Bench\Wide                               10,000 sub-keys ("Channel NNNNN")
//   Bench\Listed                             a key of as many sub-keys as a figure lists
//   Bench\Touch                              what another writer changes between calls
#ifndef ORVANTA_BENCH_SUPPORT_BENCH_HIVE_H_
#define ORVANTA_BENCH_SUPPORT_BENCH_HIVE_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orvanta/platform.h"

namespace orvanta::bench {

inline constexpr wchar_t kProductKey[] = L"Software\\Kelvane\\Orvanta";
inline constexpr wchar_t kSystemVersion[] = L"2.0a";
inline constexpr wchar_t kTypicalSetting[] = L"MS Peak Detector Type";
inline constexpr int kApplications = 100;
inline constexpr int kOptionsPerApplication = 10;
inline constexpr int kSettings = kApplications * kOptionsPerApplication;
inline constexpr int kWideNames = 10000;

struct HiveShape {
  int devices = 20;
  int listed_names = 0;  // sub-keys of Bench\Listed
};

// Paths below the product's key, as a key object names them, and the settings of the hive.
std::wstring ApplicationPath(int application);
std::wstring OptionName(int option);
// The text that setting `i` of 0..kSettings-1 holds; its path and name are SettingPath/SettingName.
std::wstring SettingPath(int i);
std::wstring SettingName(int i);
std::wstring SettingText(int i);
std::wstring DevicePath(int device);
std::wstring DeviceName(int device);
// The text of a device's value, as installers write it.
std::wstring DeviceValueText(const wchar_t* value_name, int device);
std::wstring SubKeyName(int i);
inline constexpr wchar_t kWidePath[] = L"Bench\\Wide";
inline constexpr wchar_t kListedPath[] = L"Bench\\Listed";
inline constexpr wchar_t kTouchPath[] = L"Bench\\Touch";
inline constexpr wchar_t kTouchName[] = L"Turn";

// The full path below a root of `path` below the product's key.
std::wstring FullPath(const std::wstring& path);

// Writes the hive of `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) all at once
// (platform/registry_changes.h) and prints its size. On Linux, call it in a process of its own
// (see RunInChild), so that the process that measures opens the hive afresh and the copy below is
// taken while no one has it open.
bool WriteHive(HKEY root, const HiveShape& shape);

// Copies the data file of the hive in `hive_folder` to `copy_folder`, for a raw LMDB baseline.
bool CopyHive(const std::filesystem::path& hive_folder, const std::filesystem::path& copy_folder);

// The stored form of a REG_SZ: UTF-16LE with its terminator.
std::vector<BYTE> SzBytes(const std::wstring& text);

}  // namespace orvanta::bench

#endif  // ORVANTA_BENCH_SUPPORT_BENCH_HIVE_H_
