// Every named setting of the library, described once: where it lives, how it is stored, what its
// default is and what its getter does when the value is missing.
//
// The exported functions are thin: each names its row and hands it to the pattern code
// (settings/patterns.h), which carries out the row's behaviour. Tools read the same rows to show
// every setting and its effective value without the getters' side effects (PeekSetting).
#ifndef ORVANTA_SETTINGS_SETTING_TABLE_H_
#define ORVANTA_SETTINGS_SETTING_TABLE_H_

#include <cstddef>
#include <span>

#include "orvanta/afx.h"
#include "orvanta/platform.h"

namespace orvanta::settings {

enum class Root { kUser, kMachine };

// How the value is stored, and so which type the getter hands out.
enum class Form {
  kText,           // REG_SZ (REG_EXPAND_SZ read unexpanded)
  kInteger,        // "%d" text, read as wcstol base 0
  kDouble,         // "%g" text, read as wcstod
  kZeroOneFlag,    // integer text 1 or 0; reads as 1 only when the number is 1
  kTrueFalseFlag,  // "TRUE" or "FALSE"; reads as 1 only when the text is exactly "TRUE"
  kUnitText,       // "Mmu", "Ppm", "Amu" for the units 0, 1, 2; anything else counts as missing
  kPlatformText,   // text read straight from the store into a 260-character buffer
  kKeyPresence,    // no value: whether the key opens for reading
};

// What the getter does when the value is missing, its key is, or it is not text.
enum class OnMissing {
  kNoValue,           // output unchanged, result 0
  kDefaultResult0,    // output gets the default, result 0
  kDefaultResult1,    // output gets the default, result 1
  kWriteBack,         // output gets the default, stored by the setter; result of that write
  kWriteBackResult1,  // as kWriteBack, but result 1 whatever the write gave
};

// Where the default comes from.
enum class DefaultFrom {
  kLiteral,      // the row's own default
  kProductPath,  // the product path followed by the row's text default; no product path: no value
  kVersion,      // what GetOrvantaVersionString gives
};

enum class SettingId : std::size_t {
  // Installation paths, folders and versions.
  kOrvantaPath,
  kMethodsFolder,
  kDataFolder,
  kTemplatesFolder,
  kTabulexExecutable,
  kTabulexTemplateExtension,
  kTabulexTemplateFilter,
  kVersion,
  kProductVersion,
  kPlatformPath,
  kPlatformSecurityFolder,
  // Peak detection and mass tolerance.
  kMSPeakDetectorType,
  kPDAUVPeakDetectorType,
  kOtherPeakDetectorType,
  kPeakDetectorType,
  kToleranceValue,
  kToleranceUnit,
  kUseUserDefinedTolerance,
  kMassDefect1,
  kMassDefectMass1,
  kMassDefect2,
  kMassDefectMass2,
  kMassPrecision,
  kRetentionTimePrecision,
  // Detector scaling and labels.
  kMSAbsoluteScale,
  kMSLabelFromDetector,
  kMSUserLabel,
  kPDAAbsoluteScale,
  kPDALabelFromDetector,
  kPDAUserLabel,
  kOtherAbsoluteScale,
  kOtherLabelFromDetector,
  kOtherUserLabel,
  // Display fonts.
  kProportionalFontName,
  kProportionalFontMaxSize,
  kProportionalFontMinSize,
  kFixedPitchFontName,
  kFixedPitchFontMaxSize,
  kFixedPitchFontMinSize,
  // The Deduzu companion and the shutdown mode.
  kDeduzuInstalled,
  kProcessingMode,
  kMaxPeakIntensityExpected,
  kTargetInstrumentName,
  kTargetSpectralScaling,
  kShutDownMode,
  kCount,
};

// Where the installation keeps its programs, below the installation path.
inline constexpr wchar_t kProgramsFolder[] = L"\\System\\Programs";

struct Setting {
  SettingId id;
  const char* function;  // the exported function that reads it
  Root root;
  bool absolute;         // `key` is a full path below the root, not under the top registry key
  const wchar_t* key;    // relative to the top registry key unless `absolute`
  const wchar_t* value;  // null for kKeyPresence
  Form form;
  OnMissing missing;
  DefaultFrom default_from;
  int int_default;              // kInteger and the flag and unit forms
  double double_default;        // kDouble
  const wchar_t* text_default;  // text forms; with kProductPath, the suffix
  bool getter_creates_key;      // the getter opens its key with the create flag set
};

namespace table_rows {

constexpr Setting Text(SettingId id, const char* function, Root root, const wchar_t* key,
                       const wchar_t* value, OnMissing missing, const wchar_t* text_default) {
  return {
      id, function, root,         false, key, value, Form::kText, missing, DefaultFrom::kLiteral,
      0,  0.0,      text_default, false};
}
constexpr Setting Number(SettingId id, const char* function, Root root, const wchar_t* key,
                         const wchar_t* value, Form form, OnMissing missing, int int_default) {
  return {id,          function, root,    false, key, value, form, missing, DefaultFrom::kLiteral,
          int_default, 0.0,      nullptr, false};
}
constexpr Setting Double(SettingId id, const char* function, Root root, const wchar_t* key,
                         const wchar_t* value, OnMissing missing, double double_default) {
  return {
      id, function,       root,    false, key, value, Form::kDouble, missing, DefaultFrom::kLiteral,
      0,  double_default, nullptr, false};
}
// A default folder: the product path + `suffix`, written back; result 1 whatever the write gave.
constexpr Setting Folder(SettingId id, const char* function, const wchar_t* value,
                         const wchar_t* suffix) {
  return {id,
          function,
          Root::kUser,
          false,
          L"DefaultFolders",
          value,
          Form::kText,
          OnMissing::kWriteBackResult1,
          DefaultFrom::kProductPath,
          0,
          0.0,
          suffix,
          false};
}
// A report application value: machine root, key "Tabulex", created by the getter when missing.
constexpr Setting Tabulex(SettingId id, const char* function, const wchar_t* value) {
  return {id,
          function,
          Root::kMachine,
          false,
          L"Tabulex",
          value,
          Form::kText,
          OnMissing::kNoValue,
          DefaultFrom::kLiteral,
          0,
          0.0,
          nullptr,
          true};
}
constexpr Setting Platform(SettingId id, const char* function, const wchar_t* value) {
  return {id,
          function,
          Root::kMachine,
          true,
          L"SOFTWARE\\Corvath Rozivizude\\Global",
          value,
          Form::kPlatformText,
          OnMissing::kDefaultResult1,
          DefaultFrom::kLiteral,
          0,
          0.0,
          L"",
          false};
}

constexpr const wchar_t* kScalingMS = L"Global\\Scaling\\Mass Spectrometer";
constexpr const wchar_t* kScalingPDA = L"Global\\Scaling\\PDA Detector";
constexpr const wchar_t* kScalingOther = L"Global\\Scaling\\Other Detector";
constexpr const wchar_t* kAbsoluteScale = L"Use Absolute Scale";
constexpr const wchar_t* kLabelFromDetector = L"Get Label From Detector";
constexpr const wchar_t* kUserLabel = L"Default User Supplied Label";
constexpr const wchar_t* kDeduzuConfiguration = L"Deduzu\\Configuration";

using enum SettingId;
using enum Root;
using enum Form;
using enum OnMissing;

inline constexpr Setting kRows[] = {
    // Installation paths, folders and versions.
    Text(kOrvantaPath, "GetOrvantaPath", kMachine, L"Global", L"Orvanta Path", kNoValue, nullptr),
    Folder(kMethodsFolder, "GetOrvantaMethodPath", L"MethodsFolders", L"\\Methods"),
    Folder(kDataFolder, "GetOrvantaDataPath", L"DataFolders", L"\\Data"),
    Folder(kTemplatesFolder, "GetOrvantaTemplatesPath", L"ReportTemplatesFolders", L"\\Templates"),
    Tabulex(kTabulexExecutable, "GetTabulexProgramPathName", L"Executable"),
    Tabulex(kTabulexTemplateExtension, "GetTabulexTemplateExtension", L"Template Extension"),
    Tabulex(kTabulexTemplateFilter, "GetTabulexTemplateFilter", L"Template Filter"),
    Text(kVersion, "GetOrvantaVersionString", kMachine, L"Global", L"Version", kDefaultResult1,
         L"(Engineering)"),
    {kProductVersion, "GetOrvantaProductVersionStr", kMachine, false, L"Global", L"ProductVersion",
     kText, kDefaultResult1, DefaultFrom::kVersion, 0, 0.0, nullptr, false},
    Platform(kPlatformPath, "GetPlinthPath", L"PlatformPath"),
    Platform(kPlatformSecurityFolder, "GetPlinthSecurityFolder", L"IniFilesPath"),

    // Peak detection and mass tolerance.
    Number(kMSPeakDetectorType, "GetOrvantaMSPeakDetectionType", kUser, L"Global",
           L"MS Peak Detector Type", kInteger, kDefaultResult0, 1),
    Number(kPDAUVPeakDetectorType, "GetOrvantaPDAUVPeakDetectionType", kUser, L"Global",
           L"PDA or UV Peak Detector Type", kInteger, kDefaultResult0, 2),
    Number(kOtherPeakDetectorType, "GetOrvantaOtherPeakDetectionType", kUser, L"Global",
           L"Other Peak Detector Type", kInteger, kDefaultResult0, 1),
    Number(kPeakDetectorType, "GetOrvantaPeakDetectionType", kUser, L"Global",
           L"Peak Detector Type", kInteger, kDefaultResult0, 1),
    Double(kToleranceValue, "GetOrvantaMassResolution", kUser, L"Global\\Mass Tolerance",
           L"Tolerance Value", kDefaultResult0, 500.0),
    Number(kToleranceUnit, "GetOrvantaMassResolutionUnit", kUser, L"Global\\Mass Tolerance",
           L"Unit", kUnitText, kDefaultResult0, 0),
    Number(kUseUserDefinedTolerance, "GetOrvantaUseUserMassResolution", kUser,
           L"Global\\Mass Tolerance", L"UseUserDefined", kZeroOneFlag, kDefaultResult0, 0),
    Number(kMassDefect1, "GetOrvantaMassDefect", kUser, L"Global\\Mass Defect", L"Defect1",
           kInteger, kDefaultResult0, 0),
    Double(kMassDefectMass1, "GetOrvantaMassDefect", kUser, L"Global\\Mass Defect", L"Mass1",
           kDefaultResult0, 1.0),
    Number(kMassDefect2, "GetOrvantaMassDefect", kUser, L"Global\\Mass Defect", L"Defect2",
           kInteger, kDefaultResult0, 300),
    Double(kMassDefectMass2, "GetOrvantaMassDefect", kUser, L"Global\\Mass Defect", L"Mass2",
           kDefaultResult0, 1000.0),
    Number(kMassPrecision, "GetOrvantaMassPrecision", kUser, L"Global\\Mass Precision", L"Default",
           kInteger, kDefaultResult0, 2),
    Number(kRetentionTimePrecision, "GetOrvantaRetentionTimePrecision", kUser,
           L"Global\\Retention Time Precision", L"Default", kInteger, kDefaultResult0, 2),

    // Detector scaling and labels.
    Number(kMSAbsoluteScale, "GetOrvantaMSscalingFlag", kUser, kScalingMS, kAbsoluteScale,
           kTrueFalseFlag, kDefaultResult1, 0),
    Number(kMSLabelFromDetector, "GetOrvantaMSisLabelFromDetector", kUser, kScalingMS,
           kLabelFromDetector, kTrueFalseFlag, kDefaultResult1, 1),
    Text(kMSUserLabel, "GetOrvantaMSuserLabel", kUser, kScalingMS, kUserLabel, kDefaultResult1,
         L"Intensity"),
    Number(kPDAAbsoluteScale, "GetOrvantaPDAscalingFlag", kUser, kScalingPDA, kAbsoluteScale,
           kTrueFalseFlag, kDefaultResult1, 1),
    Number(kPDALabelFromDetector, "GetOrvantaPDAisLabelFromDetector", kUser, kScalingPDA,
           kLabelFromDetector, kTrueFalseFlag, kDefaultResult1, 1),
    Text(kPDAUserLabel, "GetOrvantaPDAuserLabel", kUser, kScalingPDA, kUserLabel, kDefaultResult1,
         L"uAU"),
    Number(kOtherAbsoluteScale, "GetOrvantaOtherscalingFlag", kUser, kScalingOther, kAbsoluteScale,
           kTrueFalseFlag, kDefaultResult1, 1),
    Number(kOtherLabelFromDetector, "GetOrvantaOtherisLabelFromDetector", kUser, kScalingOther,
           kLabelFromDetector, kTrueFalseFlag, kDefaultResult1, 1),
    Text(kOtherUserLabel, "GetOrvantaOtheruserLabel", kUser, kScalingOther, kUserLabel,
         kDefaultResult1, L"mVolts"),

    // Display fonts.
    Text(kProportionalFontName, "GetOrvantaProportionalFontName", kUser, L"Global",
         L"Kelplt_ProporPitchFontName", kWriteBack, L"Arial"),
    Text(kProportionalFontMaxSize, "GetOrvantaProportionalFontMaxSize", kUser, L"Global",
         L"Kelplt_ProporPitchFontMaxSize", kWriteBack, L"0.167"),
    Text(kProportionalFontMinSize, "GetOrvantaProportionalFontMinSize", kUser, L"Global",
         L"Kelplt_ProporPitchFontMinSize", kWriteBack, L"0.111"),
    Text(kFixedPitchFontName, "GetOrvantaFixedPitchFontName", kUser, L"Global",
         L"Kelplt_FixedPitchFontName", kWriteBack, L"Courier New"),
    Text(kFixedPitchFontMaxSize, "GetOrvantaFixedPitchFontMaxSize", kUser, L"Global",
         L"Kelplt_FixedPitchFontMaxSize", kWriteBack, L"0.167"),
    Text(kFixedPitchFontMinSize, "GetOrvantaFixedPitchFontMinSize", kUser, L"Global",
         L"Kelplt_FixedPitchFontMinSize", kWriteBack, L"0.111"),

    // The Deduzu companion and the shutdown mode.
    {kDeduzuInstalled, "IsTargetInstalled", kMachine, true, L"Software\\Flo-Tek\\Deduzu", nullptr,
     kKeyPresence, kDefaultResult0, DefaultFrom::kLiteral, 0, 0.0, nullptr, false},
    Number(kProcessingMode, "GetOrvantaProcessingMode", kMachine, kDeduzuConfiguration,
           L"ProcessingMode", kInteger, kWriteBack, 0),
    Double(kMaxPeakIntensityExpected, "GetMaxPeakIntensityExpected", kUser, kDeduzuConfiguration,
           L"MaxPeakIntensityExpected", kWriteBack, 8000000.0),
    Text(kTargetInstrumentName, "GetTargetInstrumentName", kUser, kDeduzuConfiguration,
         L"TargetInstrumentName", kWriteBack, L"default.i"),
    Number(kTargetSpectralScaling, "GetTargetSpectralScaling", kUser, kDeduzuConfiguration,
           L"TargetSpectralScaling", kInteger, kDefaultResult1, 0),
    Number(kShutDownMode, "GetZedaveradeShutDownMode", kMachine, L"Global\\Zedaverade ShutDown",
           L"ShutDownMode", kInteger, kWriteBack, 1),
};

// Each row sits at the index of its id, so a row is found by its id without a search.
consteval bool RowsInIdOrder() {
  if (std::size(kRows) != static_cast<std::size_t>(SettingId::kCount)) return false;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInIdOrder(), "a setting row is missing or out of order");

}  // namespace table_rows

constexpr const Setting& Row(SettingId id) {
  return table_rows::kRows[static_cast<std::size_t>(id)];
}

// Every setting, in the order of SettingId.
inline std::span<const Setting> AllSettings() { return table_rows::kRows; }

// The store root of a row.
inline HKEY RootKey(Root root) {
  return root == Root::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// What a row's getter would hand out now, found without writing anything (no write-back, no
// key created, no version cache filled).
struct SettingView {
  bool has_value = false;  // false where the getter would leave its output unchanged
  bool stored = false;     // the value came from the store, not from the default
  CString value;           // the effective value as text: numbers as "%d"/"%g", flags as 1 or 0,
                           // units as their text, key presence as 1 or 0
};
SettingView PeekSetting(const Setting& setting);

// "HKEY_CURRENT_USER\Software\Kelvane\Orvanta\Global" and the like: the full key of a row, with
// the top registry key as it is now.
CString SettingKeyPath(const Setting& setting);

}  // namespace orvanta::settings

#endif  // ORVANTA_SETTINGS_SETTING_TABLE_H_
