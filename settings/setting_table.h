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

// A row names the fields that matter to it; those with a value here may be left out.
struct Setting {
  SettingId id;
  const char* function;  // the exported function that reads it
  Root root;
  bool absolute = false;           // `key` is below the root itself, not the top registry key
  const wchar_t* key;              // relative to the top registry key unless `absolute`
  const wchar_t* value = nullptr;  // null for kKeyPresence
  Form form;
  OnMissing missing;
  DefaultFrom default_from = DefaultFrom::kLiteral;
  int int_default = 0;                    // kInteger and the flag and unit forms
  double double_default = 0.0;            // kDouble
  const wchar_t* text_default = nullptr;  // text forms; with kProductPath, the suffix
  bool getter_creates_key = false;        // the getter opens its key with the create flag set
};

namespace table_rows {

// Families of rows that share their place and behaviour. A row of a family gives only its own
// fields; the family fills in the rest.
struct FamilyRow {
  SettingId id;
  const char* function;
  const wchar_t* value;
  const wchar_t* suffix = nullptr;  // a folder's, after the product path
};

// A default folder: the product path + the suffix, written back; result 1 whatever the write gave.
constexpr Setting Folder(FamilyRow row) {
  return {.id = row.id,
          .function = row.function,
          .root = Root::kUser,
          .key = L"DefaultFolders",
          .value = row.value,
          .form = Form::kText,
          .missing = OnMissing::kWriteBackResult1,
          .default_from = DefaultFrom::kProductPath,
          .text_default = row.suffix};
}
// A report application value: machine root, key "Tabulex", created by the getter when missing.
constexpr Setting Tabulex(FamilyRow row) {
  return {.id = row.id,
          .function = row.function,
          .root = Root::kMachine,
          .key = L"Tabulex",
          .value = row.value,
          .form = Form::kText,
          .missing = OnMissing::kNoValue,
          .getter_creates_key = true};
}
// A platform folder, read from the platform's own key below the machine root; empty when missing.
constexpr Setting Platform(FamilyRow row) {
  return {.id = row.id,
          .function = row.function,
          .root = Root::kMachine,
          .absolute = true,
          .key = L"SOFTWARE\\Corvath Rozivizude\\Global",
          .value = row.value,
          .form = Form::kPlatformText,
          .missing = OnMissing::kDefaultResult1,
          .text_default = L""};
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
    {.id = kOrvantaPath,
     .function = "GetOrvantaPath",
     .root = kMachine,
     .key = L"Global",
     .value = L"Orvanta Path",
     .form = kText,
     .missing = kNoValue},
    Folder({.id = kMethodsFolder,
            .function = "GetOrvantaMethodPath",
            .value = L"MethodsFolders",
            .suffix = L"\\Methods"}),
    Folder({.id = kDataFolder,
            .function = "GetOrvantaDataPath",
            .value = L"DataFolders",
            .suffix = L"\\Data"}),
    Folder({.id = kTemplatesFolder,
            .function = "GetOrvantaTemplatesPath",
            .value = L"ReportTemplatesFolders",
            .suffix = L"\\Templates"}),
    Tabulex({.id = kTabulexExecutable,
             .function = "GetTabulexProgramPathName",
             .value = L"Executable"}),
    Tabulex({.id = kTabulexTemplateExtension,
             .function = "GetTabulexTemplateExtension",
             .value = L"Template Extension"}),
    Tabulex({.id = kTabulexTemplateFilter,
             .function = "GetTabulexTemplateFilter",
             .value = L"Template Filter"}),
    {.id = kVersion,
     .function = "GetOrvantaVersionString",
     .root = kMachine,
     .key = L"Global",
     .value = L"Version",
     .form = kText,
     .missing = kDefaultResult1,
     .text_default = L"(Engineering)"},
    {.id = kProductVersion,
     .function = "GetOrvantaProductVersionStr",
     .root = kMachine,
     .key = L"Global",
     .value = L"ProductVersion",
     .form = kText,
     .missing = kDefaultResult1,
     .default_from = DefaultFrom::kVersion},
    Platform({.id = kPlatformPath, .function = "GetPlinthPath", .value = L"PlatformPath"}),
    Platform({.id = kPlatformSecurityFolder,
              .function = "GetPlinthSecurityFolder",
              .value = L"IniFilesPath"}),

    // Peak detection and mass tolerance.
    {.id = kMSPeakDetectorType,
     .function = "GetOrvantaMSPeakDetectionType",
     .root = kUser,
     .key = L"Global",
     .value = L"MS Peak Detector Type",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 1},
    {.id = kPDAUVPeakDetectorType,
     .function = "GetOrvantaPDAUVPeakDetectionType",
     .root = kUser,
     .key = L"Global",
     .value = L"PDA or UV Peak Detector Type",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 2},
    {.id = kOtherPeakDetectorType,
     .function = "GetOrvantaOtherPeakDetectionType",
     .root = kUser,
     .key = L"Global",
     .value = L"Other Peak Detector Type",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 1},
    {.id = kPeakDetectorType,
     .function = "GetOrvantaPeakDetectionType",
     .root = kUser,
     .key = L"Global",
     .value = L"Peak Detector Type",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 1},
    {.id = kToleranceValue,
     .function = "GetOrvantaMassResolution",
     .root = kUser,
     .key = L"Global\\Mass Tolerance",
     .value = L"Tolerance Value",
     .form = kDouble,
     .missing = kDefaultResult0,
     .double_default = 500.0},
    {.id = kToleranceUnit,
     .function = "GetOrvantaMassResolutionUnit",
     .root = kUser,
     .key = L"Global\\Mass Tolerance",
     .value = L"Unit",
     .form = kUnitText,
     .missing = kDefaultResult0,
     .int_default = 0},
    {.id = kUseUserDefinedTolerance,
     .function = "GetOrvantaUseUserMassResolution",
     .root = kUser,
     .key = L"Global\\Mass Tolerance",
     .value = L"UseUserDefined",
     .form = kZeroOneFlag,
     .missing = kDefaultResult0,
     .int_default = 0},
    {.id = kMassDefect1,
     .function = "GetOrvantaMassDefect",
     .root = kUser,
     .key = L"Global\\Mass Defect",
     .value = L"Defect1",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 0},
    {.id = kMassDefectMass1,
     .function = "GetOrvantaMassDefect",
     .root = kUser,
     .key = L"Global\\Mass Defect",
     .value = L"Mass1",
     .form = kDouble,
     .missing = kDefaultResult0,
     .double_default = 1.0},
    {.id = kMassDefect2,
     .function = "GetOrvantaMassDefect",
     .root = kUser,
     .key = L"Global\\Mass Defect",
     .value = L"Defect2",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 300},
    {.id = kMassDefectMass2,
     .function = "GetOrvantaMassDefect",
     .root = kUser,
     .key = L"Global\\Mass Defect",
     .value = L"Mass2",
     .form = kDouble,
     .missing = kDefaultResult0,
     .double_default = 1000.0},
    {.id = kMassPrecision,
     .function = "GetOrvantaMassPrecision",
     .root = kUser,
     .key = L"Global\\Mass Precision",
     .value = L"Default",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 2},
    {.id = kRetentionTimePrecision,
     .function = "GetOrvantaRetentionTimePrecision",
     .root = kUser,
     .key = L"Global\\Retention Time Precision",
     .value = L"Default",
     .form = kInteger,
     .missing = kDefaultResult0,
     .int_default = 2},

    // Detector scaling and labels.
    {.id = kMSAbsoluteScale,
     .function = "GetOrvantaMSscalingFlag",
     .root = kUser,
     .key = kScalingMS,
     .value = kAbsoluteScale,
     .form = kTrueFalseFlag,
     .missing = kDefaultResult1,
     .int_default = 0},
    {.id = kMSLabelFromDetector,
     .function = "GetOrvantaMSisLabelFromDetector",
     .root = kUser,
     .key = kScalingMS,
     .value = kLabelFromDetector,
     .form = kTrueFalseFlag,
     .missing = kDefaultResult1,
     .int_default = 1},
    {.id = kMSUserLabel,
     .function = "GetOrvantaMSuserLabel",
     .root = kUser,
     .key = kScalingMS,
     .value = kUserLabel,
     .form = kText,
     .missing = kDefaultResult1,
     .text_default = L"Intensity"},
    {.id = kPDAAbsoluteScale,
     .function = "GetOrvantaPDAscalingFlag",
     .root = kUser,
     .key = kScalingPDA,
     .value = kAbsoluteScale,
     .form = kTrueFalseFlag,
     .missing = kDefaultResult1,
     .int_default = 1},
    {.id = kPDALabelFromDetector,
     .function = "GetOrvantaPDAisLabelFromDetector",
     .root = kUser,
     .key = kScalingPDA,
     .value = kLabelFromDetector,
     .form = kTrueFalseFlag,
     .missing = kDefaultResult1,
     .int_default = 1},
    {.id = kPDAUserLabel,
     .function = "GetOrvantaPDAuserLabel",
     .root = kUser,
     .key = kScalingPDA,
     .value = kUserLabel,
     .form = kText,
     .missing = kDefaultResult1,
     .text_default = L"uAU"},
    {.id = kOtherAbsoluteScale,
     .function = "GetOrvantaOtherscalingFlag",
     .root = kUser,
     .key = kScalingOther,
     .value = kAbsoluteScale,
     .form = kTrueFalseFlag,
     .missing = kDefaultResult1,
     .int_default = 1},
    {.id = kOtherLabelFromDetector,
     .function = "GetOrvantaOtherisLabelFromDetector",
     .root = kUser,
     .key = kScalingOther,
     .value = kLabelFromDetector,
     .form = kTrueFalseFlag,
     .missing = kDefaultResult1,
     .int_default = 1},
    {.id = kOtherUserLabel,
     .function = "GetOrvantaOtheruserLabel",
     .root = kUser,
     .key = kScalingOther,
     .value = kUserLabel,
     .form = kText,
     .missing = kDefaultResult1,
     .text_default = L"mVolts"},

    // Display fonts.
    {.id = kProportionalFontName,
     .function = "GetOrvantaProportionalFontName",
     .root = kUser,
     .key = L"Global",
     .value = L"Kelplt_ProporPitchFontName",
     .form = kText,
     .missing = kWriteBack,
     .text_default = L"Arial"},
    {.id = kProportionalFontMaxSize,
     .function = "GetOrvantaProportionalFontMaxSize",
     .root = kUser,
     .key = L"Global",
     .value = L"Kelplt_ProporPitchFontMaxSize",
     .form = kText,
     .missing = kWriteBack,
     .text_default = L"0.167"},
    {.id = kProportionalFontMinSize,
     .function = "GetOrvantaProportionalFontMinSize",
     .root = kUser,
     .key = L"Global",
     .value = L"Kelplt_ProporPitchFontMinSize",
     .form = kText,
     .missing = kWriteBack,
     .text_default = L"0.111"},
    {.id = kFixedPitchFontName,
     .function = "GetOrvantaFixedPitchFontName",
     .root = kUser,
     .key = L"Global",
     .value = L"Kelplt_FixedPitchFontName",
     .form = kText,
     .missing = kWriteBack,
     .text_default = L"Courier New"},
    {.id = kFixedPitchFontMaxSize,
     .function = "GetOrvantaFixedPitchFontMaxSize",
     .root = kUser,
     .key = L"Global",
     .value = L"Kelplt_FixedPitchFontMaxSize",
     .form = kText,
     .missing = kWriteBack,
     .text_default = L"0.167"},
    {.id = kFixedPitchFontMinSize,
     .function = "GetOrvantaFixedPitchFontMinSize",
     .root = kUser,
     .key = L"Global",
     .value = L"Kelplt_FixedPitchFontMinSize",
     .form = kText,
     .missing = kWriteBack,
     .text_default = L"0.111"},

    // The Deduzu companion and the shutdown mode.
    {.id = kDeduzuInstalled,
     .function = "IsTargetInstalled",
     .root = kMachine,
     .absolute = true,
     .key = L"Software\\Flo-Tek\\Deduzu",
     .value = nullptr,
     .form = kKeyPresence,
     .missing = kDefaultResult0},
    {.id = kProcessingMode,
     .function = "GetOrvantaProcessingMode",
     .root = kMachine,
     .key = kDeduzuConfiguration,
     .value = L"ProcessingMode",
     .form = kInteger,
     .missing = kWriteBack,
     .int_default = 0},
    {.id = kMaxPeakIntensityExpected,
     .function = "GetMaxPeakIntensityExpected",
     .root = kUser,
     .key = kDeduzuConfiguration,
     .value = L"MaxPeakIntensityExpected",
     .form = kDouble,
     .missing = kWriteBack,
     .double_default = 8000000.0},
    {.id = kTargetInstrumentName,
     .function = "GetTargetInstrumentName",
     .root = kUser,
     .key = kDeduzuConfiguration,
     .value = L"TargetInstrumentName",
     .form = kText,
     .missing = kWriteBack,
     .text_default = L"default.i"},
    {.id = kTargetSpectralScaling,
     .function = "GetTargetSpectralScaling",
     .root = kUser,
     .key = kDeduzuConfiguration,
     .value = L"TargetSpectralScaling",
     .form = kInteger,
     .missing = kDefaultResult1,
     .int_default = 0},
    {.id = kShutDownMode,
     .function = "GetZedaveradeShutDownMode",
     .root = kMachine,
     .key = L"Global\\Zedaverade ShutDown",
     .value = L"ShutDownMode",
     .form = kInteger,
     .missing = kWriteBack,
     .int_default = 1},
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
