// The few patterns that every setting follows, driven by its row of the setting table.
//
// A getter reads the row's value through a key object (or, for the absolute platform key,
// straight from the store) and, when that fails, does what the row's OnMissing says. A setter
// makes one typed write, its key made with it when missing, in one commit. The exported functions
// only pick their row; Get and Set below check at compile time that the row's form fits the
// caller's type.
#ifndef ORVANTA_SETTINGS_PATTERNS_H_
#define ORVANTA_SETTINGS_PATTERNS_H_

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "orvanta/afx.h"
#include "orvanta/regkey.h"
#include "orvanta/settings.h"
#include "platform/failure_boundary.h"
#include "registry/value_writes.h"
#include "settings/setting_table.h"

namespace orvanta::settings {

// What a getter does besides reading. kApply is what the exported getters do: the key is created
// when the row's getter creates it, a missing value's default is written back as the row says,
// and a default version comes from the cached GetOrvantaVersionString. kReportOnly does none of
// that and changes nothing, to show what a getter would hand out now (PeekSetting); a write-back
// then counts as done.
enum class SideEffects { kApply, kReportOnly };

// Where a getter's output came from; kNone when it left the output unchanged.
enum class Source { kNone, kStore, kDefault };

// One typed read of the row's value, with no default: 1 and `out` set, or 0 and `out` unchanged.
// A flag or unit text is translated here (a unit text that is not exactly one of the three fails).
int ReadValue(const Setting& setting, int& out);
int ReadValue(const Setting& setting, double& out);
int ReadValue(const Setting& setting, CString& out, SideEffects effects = SideEffects::kApply);

// One typed write of the row's value in its stored form, its key made when missing (one commit,
// the key's with the value's): 1, or 0 with nothing changed.
int WriteValue(const Setting& setting, int value);
int WriteValue(const Setting& setting, double value);
int WriteValue(const Setting& setting, const wchar_t* text);

// The getter of a row: the read, then the row's behaviour when the value is missing. With
// `source`, also says where the output came from.
int GetSetting(const Setting& setting, int& out, SideEffects effects = SideEffects::kApply,
               Source* source = nullptr);
int GetSetting(const Setting& setting, double& out, SideEffects effects = SideEffects::kApply,
               Source* source = nullptr);
int GetSetting(const Setting& setting, CString& out, SideEffects effects = SideEffects::kApply,
               Source* source = nullptr);

// The report application's executable behind the programs folder of the installation path, as
// GetTabulexProgramPathName hands it out: 0, and `path` unchanged, without either.
int GetProgramPathName(CString& path, SideEffects effects = SideEffects::kApply,
                       Source* source = nullptr);

// The key object of a row's getter (create flag as the row says, never when only reporting).
// Settings that are read together share one, through the forms below that take it; it must name
// the row's key.
CKRegKey ReadingKey(const Setting& setting, SideEffects effects = SideEffects::kApply);
int ReadValue(CKRegKey& key, const Setting& setting, int& out);
int ReadValue(CKRegKey& key, const Setting& setting, double& out);

// The writes to a row's key, made when missing. Settings that are written together add their
// values to one, so that they are one commit: all of them or none. Each add is false when the
// row's form does not hold the value.
registry::ValueWrites WritesOf(const Setting& setting);
bool AddValue(registry::ValueWrites& writes, const Setting& setting, int value);
bool AddValue(registry::ValueWrites& writes, const Setting& setting, double value);
bool AddValue(registry::ValueWrites& writes, const Setting& setting, const wchar_t* text);
int GetSetting(CKRegKey& key, const Setting& setting, int& out,
               SideEffects effects = SideEffects::kApply, Source* source = nullptr);
int GetSetting(CKRegKey& key, const Setting& setting, double& out,
               SideEffects effects = SideEffects::kApply, Source* source = nullptr);

// Whether the row's (absolute) key opens for reading.
int KeyPresent(const Setting& setting);

// The stored text of a unit, "Mmu" for a unit outside 0..2.
const wchar_t* UnitText(int unit);

// The settings of one detector group, which the ...ForDevice functions answer from.
struct DetectorRows {
  SettingId peak_detector_type;
  SettingId absolute_scale;
  SettingId label_from_detector;
  SettingId user_label;
};

inline constexpr DetectorRows kMassSpectrometerRows = {
    .peak_detector_type = SettingId::kMSPeakDetectorType,
    .absolute_scale = SettingId::kMSAbsoluteScale,
    .label_from_detector = SettingId::kMSLabelFromDetector,
    .user_label = SettingId::kMSUserLabel};
inline constexpr DetectorRows kOtherDetectorRows = {
    .peak_detector_type = SettingId::kOtherPeakDetectorType,
    .absolute_scale = SettingId::kOtherAbsoluteScale,
    .label_from_detector = SettingId::kOtherLabelFromDetector,
    .user_label = SettingId::kOtherUserLabel};
inline constexpr DetectorRows kPdaUvDetectorRows = {
    .peak_detector_type = SettingId::kPDAUVPeakDetectorType,
    .absolute_scale = SettingId::kPDAAbsoluteScale,
    .label_from_detector = SettingId::kPDALabelFromDetector,
    .user_label = SettingId::kPDAUserLabel};

// The group of each device type: 0 mass spectrometer, 1 and 2 other detector, 3 and 4 PDA/UV
// detector; every other value counts as a mass spectrometer.
inline constexpr const DetectorRows* kDetectorRowsByType[] = {
    &kMassSpectrometerRows, &kOtherDetectorRows, &kOtherDetectorRows,
    &kPdaUvDetectorRows,    &kPdaUvDetectorRows,
};
constexpr const DetectorRows& DetectorRowsOf(VirtualDeviceType type) {
  auto index = static_cast<std::size_t>(type);
  return type >= 0 && index < std::size(kDetectorRowsByType) ? *kDetectorRowsByType[index]
                                                             : kMassSpectrometerRows;
}

// The answer of a ...ForDevice function: what the getter of the `kPick` row of the type's group
// gives, into an output that starts as `initial` (and stays so when memory runs out).
template <SettingId DetectorRows::*kPick, typename T>
T ForDevice(VirtualDeviceType type, T initial) {
  AtBoundary([&] { GetSetting(Row(DetectorRowsOf(type).*kPick), initial); });
  return initial;
}

// Which types a form hands out.
template <typename T>
constexpr bool FormHolds(Form form) {
  if constexpr (std::is_same_v<T, CString>) {
    return form == Form::kText || form == Form::kPlatformText;
  } else if constexpr (std::is_same_v<T, double>) {
    return form == Form::kDouble;
  } else if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>) {
    return form == Form::kInteger || form == Form::kZeroOneFlag || form == Form::kTrueFalseFlag ||
           form == Form::kUnitText;
  } else {
    return false;
  }
}

// The getter and setter of the row `kId`, as the exported functions are: memory that runs out
// fails them (0). Enumerations pass through as their numbers.
template <SettingId kId, typename T>
int Get(T& out) {
  static_assert(FormHolds<T>(Row(kId).form), "the row's form does not hold this type");
  return AtBoundary(0, [&] {
    if constexpr (std::is_enum_v<T>) {
      int number = static_cast<int>(out);
      int result = GetSetting(Row(kId), number);
      out = static_cast<T>(number);
      return result;
    } else {
      return GetSetting(Row(kId), out);
    }
  });
}

template <SettingId kId, typename T>
int Set(const T& value) {
  static_assert(FormHolds<T>(Row(kId).form), "the row's form does not hold this type");
  return AtBoundary(0, [&] {
    if constexpr (std::is_enum_v<T>) {
      return WriteValue(Row(kId), static_cast<int>(value));
    } else if constexpr (std::is_same_v<T, CString>) {
      return WriteValue(Row(kId), value.GetString());
    } else {
      return WriteValue(Row(kId), value);
    }
  });
}

// The same on a key object shared by several rows of one key.
template <SettingId kId, typename T>
int GetFrom(CKRegKey& key, T& out) {
  static_assert(FormHolds<T>(Row(kId).form), "the row's form does not hold this type");
  return GetSetting(key, Row(kId), out);
}

template <SettingId kId, typename T>
bool AddTo(registry::ValueWrites& writes, T value) {
  static_assert(FormHolds<T>(Row(kId).form), "the row's form does not hold this type");
  return AddValue(writes, Row(kId), value);
}

// Whether two rows name the same key of the same root.
constexpr bool SameKey(SettingId a, SettingId b) {
  const wchar_t* x = Row(a).key;
  const wchar_t* y = Row(b).key;
  while (*x != 0 && *x == *y) ++x, ++y;
  return *x == *y && Row(a).root == Row(b).root && Row(a).absolute == Row(b).absolute;
}

}  // namespace orvanta::settings

#endif  // ORVANTA_SETTINGS_PATTERNS_H_
