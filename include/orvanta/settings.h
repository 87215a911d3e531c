// The named settings of the data system: installation paths and versions, peak detection and
// mass tolerance, detector scaling and labels, display fonts, the Deduzu companion and the
// Zedaverade shutdown mode.
//
// Each function knows its root, key, value name, stored form and default. Unless said otherwise a
// key is relative to the top registry key (see orvanta/regkey.h; by default
// "Software\Kelvane\Orvanta\"), so "Global" means "Software\Kelvane\Orvanta\Global".
//
// Conventions for every function below:
//  - An int result is 1 for success and 0 for failure; nothing here throws. Memory that runs out
//    fails the call (0), a write-back included; a function returning a text returns it empty.
//  - Getters fill references that the caller owns; setters take their values (strings by value).
//  - Setters create a missing key (and the keys above it) together with the value, in one
//    commit, and return 0 when the key cannot be created or written, leaving the store as it was.
//  - Integers and doubles are stored as text ("%d" and "%g", six significant digits, so a double
//    reads back rounded to six), read back as wcstol (base 0) and wcstod read them. Text values
//    may be plain or expandable; expandable text is returned unexpanded.
//  - When the value is missing (or its key is, or it is not text), each getter does one of four
//    things, named in its comment:
//      "no value"      the output is left unchanged, result 0;
//      "default, 0"    the output receives the default, result 0;
//      "default, 1"    the output receives the default, result 1;
//      "written back"  the output receives the default, which is then stored through the
//                      matching setter; the result is that of the write.
//
// Calls take no lock (except the first fill of the two version strings) and complete on the
// caller's thread.
#ifndef ORVANTA_SETTINGS_H_
#define ORVANTA_SETTINGS_H_

#include "orvanta/afx.h"
#include "orvanta/export.h"

// ---------------------------------------------------------------------------------------------
// Enumerations. Each has int as its underlying type, so any int converts to it and back
// unchanged; the library stores and returns such numbers as they are.

// The class of detector a default is asked for. The ...ForDevice functions choose a detector
// group from it: 0 mass spectrometer, 1 and 2 other detector, 3 and 4 PDA/UV detector, and every
// other value (negative or above 4) mass spectrometer.
enum VirtualDeviceType : int {
  kVirtualMassSpectrometer = 0,
  kVirtualOtherDetector1 = 1,
  kVirtualOtherDetector2 = 2,
  kVirtualPdaUvDetector1 = 3,
  kVirtualPdaUvDetector2 = 4,
};

// A peak detection algorithm, stored as its number. The library gives the numbers no meaning; the
// two it uses are its defaults.
enum ePeakDetectionAlgorithm : int {
  // Default for mass spectrometers, other detectors and the general setting.
  kPeakDetectionAlgorithm1 = 1,
  // Default for PDA/UV detectors.
  kPeakDetectionAlgorithm2 = 2,
};

// The unit of the mass tolerance, stored as a three-letter text.
enum ToleranceUnit : int {
  kToleranceMmu = 0,  // "Mmu"
  kTolerancePpm = 1,  // "Ppm"
  kToleranceAmu = 2,  // "Amu"
};

// ---------------------------------------------------------------------------------------------
// Installation paths, folders and versions.

// The product (installation) path: HKEY_LOCAL_MACHINE, "Global", "Orvanta Path". No value.
// Nothing in the library writes it.
ORVANTA_API int GetOrvantaPath(CString& path);

// Paths derived from the product path by appending a suffix to it exactly as stored (no
// separator is added or removed). When there is no product path: 0, `path` unchanged. Nothing
// checks that the folder or file exists.
ORVANTA_API int GetOrvantaSystemPath(CString& path);    // + "\System"
ORVANTA_API int GetOrvantaProgramPath(CString& path);   // + "\System\Programs"
ORVANTA_API int GetOrvantaTempPath(CString& path);      // + "\system\temp" (lower case)
ORVANTA_API int GetOrvantaHTMLHelpFile(CString& path);  // + "\System\Programs\orvanta.chm"
ORVANTA_API int GetPentrelHelpFile(CString& path);      // + "\System\Programs\Pentrel.HLP"

// The default folders for methods, data files and report templates: HKEY_CURRENT_USER,
// "DefaultFolders", values "MethodsFolders", "DataFolders" and "ReportTemplatesFolders" (each
// holds one folder despite the plural). A getter that finds its value missing derives the folder
// from the product path (+ "\Methods", "\Data" or "\Templates"), stores it through its setter and
// returns 1 whether or not that store succeeded; without a product path it returns 0 with
// `path` unchanged. So the first call on a fresh profile writes the default folder.
ORVANTA_API int GetOrvantaMethodPath(CString& path);
ORVANTA_API int GetOrvantaDataPath(CString& path);
ORVANTA_API int GetOrvantaTemplatesPath(CString& path);
ORVANTA_API int SetOrvantaMethodPath(CString path);
ORVANTA_API int SetOrvantaDataPath(CString path);
ORVANTA_API int SetOrvantaTemplatesPath(CString path);

// The report application: HKEY_LOCAL_MACHINE, "Tabulex". The key is created when missing (and the
// caller may create it), even by these getters. No value.
// The program folder (GetOrvantaProgramPath) + "\" + the value "Executable"; 0 without a product
// path (and then the key is not touched).
ORVANTA_API int GetTabulexProgramPathName(CString& path);
// "Template Extension" and "Template Filter", as stored.
ORVANTA_API int GetTabulexTemplateExtension(CString& extension);
ORVANTA_API int GetTabulexTemplateFilter(CString& filter);

// The data system version: HKEY_LOCAL_MACHINE, "Global", "Version"; "(Engineering)" when the
// value is missing. Read once and cached for the life of the process: a later change of the value
// is not seen, and after the first call the store is not touched. Only a stored empty text is not
// cached (it is read again on the next call). The reference stays good until the library is
// unloaded; the first fill is guarded, so concurrent first calls all see the whole text.
ORVANTA_API const CString& GetOrvantaVersionString();
// The product version: "Global", "ProductVersion", cached in the same way; when it is missing,
// a copy of GetOrvantaVersionString().
ORVANTA_API const CString& GetOrvantaProductVersionStr();

// The platform folders: HKEY_LOCAL_MACHINE, "SOFTWARE\Corvath Rozivizude\Global" (absolute, never
// under the top registry key), values "PlatformPath" and "IniFilesPath". Only a text value of at
// most 259 characters is taken; anything else (no key, no value, not text, longer) gives an empty
// text.
ORVANTA_API CString GetPlinthPath();
ORVANTA_API CString GetPlinthSecurityFolder();

// ---------------------------------------------------------------------------------------------
// Peak detection and mass tolerance. All in HKEY_CURRENT_USER; every getter: "default, 0"
// (nothing is written back).

// "Global": "MS Peak Detector Type" (default 1), "PDA or UV Peak Detector Type" (2),
// "Other Peak Detector Type" (1), "Peak Detector Type" (1).
ORVANTA_API int GetOrvantaMSPeakDetectionType(ePeakDetectionAlgorithm& type);
ORVANTA_API int SetOrvantaMSPeakDetectionType(ePeakDetectionAlgorithm type);
ORVANTA_API int GetOrvantaPDAUVPeakDetectionType(ePeakDetectionAlgorithm& type);
ORVANTA_API int SetOrvantaPDAUVPeakDetectionType(ePeakDetectionAlgorithm type);
ORVANTA_API int GetOrvantaOtherPeakDetectionType(ePeakDetectionAlgorithm& type);
ORVANTA_API int SetOrvantaOtherPeakDetectionType(ePeakDetectionAlgorithm type);
ORVANTA_API int GetOrvantaPeakDetectionType(ePeakDetectionAlgorithm& type);
ORVANTA_API int SetOrvantaPeakDetectionType(ePeakDetectionAlgorithm type);

// The peak detection type of the device's group (mass spectrometer, other or PDA/UV detector),
// stored or that getter's default. The general "Peak Detector Type" is never consulted.
ORVANTA_API ePeakDetectionAlgorithm
GetOrvantaDefaultPeakDetectionTypeForDevice(VirtualDeviceType type);

// "Global\Mass Tolerance": "Tolerance Value" (default 500.0).
ORVANTA_API int GetOrvantaMassResolution(double& tolerance);
ORVANTA_API int SetOrvantaMassResolution(double tolerance);

// "Global\Mass Tolerance": "Unit", stored as "Mmu", "Ppm" or "Amu" (a unit outside 0..2 is stored
// as "Mmu"). A stored text other than exactly one of the three (another letter case, say) counts
// as missing: unit 0, result 0.
ORVANTA_API int GetOrvantaMassResolutionUnit(ToleranceUnit& unit);
ORVANTA_API int SetOrvantaMassResolutionUnit(ToleranceUnit unit);

// "Global\Mass Tolerance": "UseUserDefined", stored as the integer 1 (any non-zero argument) or 0.
// Reads as 1 only when the stored number is 1 (default 0).
ORVANTA_API int GetOrvantaUseUserMassResolution(int& use);
ORVANTA_API int SetOrvantaUseUserMassResolution(int use);

// "Global\Mass Defect": "Defect1" (integer, default 0), "Mass1" (double, 1.0), "Defect2"
// (integer, 300), "Mass2" (double, 1000.0). The getter reads each one whatever happened to the
// others, and each missing one gets its own default; the result is 1 only when all four were
// read. The setter writes the four together, in one commit: 1 when all four were written, 0 with
// none of them changed (on Windows, whose registry has no transaction, those written before a
// failure are put back).
ORVANTA_API int GetOrvantaMassDefect(int& defect1, double& mass1, int& defect2, double& mass2);
ORVANTA_API int SetOrvantaMassDefect(int defect1, double mass1, int defect2, double mass2);

// "Global\Mass Precision" and "Global\Retention Time Precision": "Default" (default 2). These lie
// in the record-key layout of the validated integer keys, so a CIntValKey can edit them.
ORVANTA_API int GetOrvantaMassPrecision(int& precision);
ORVANTA_API int SetOrvantaMassPrecision(int precision);
ORVANTA_API int GetOrvantaRetentionTimePrecision(int& precision);
ORVANTA_API int SetOrvantaRetentionTimePrecision(int precision);

// ---------------------------------------------------------------------------------------------
// Detector scaling and labels. HKEY_CURRENT_USER, one key per detector class:
// "Global\Scaling\Mass Spectrometer", "Global\Scaling\PDA Detector", "Global\Scaling\Other
// Detector". Every getter: "default, 1" (nothing is written back).
//
// Flags "Use Absolute Scale" (default 0 for the mass spectrometer, 1 for the others) and "Get
// Label From Detector" (default 1) are stored as "TRUE" (any non-zero argument) or "FALSE"; they
// read as 1 only when the stored text is exactly "TRUE" (same letter case, nothing around it).
// "Default User Supplied Label" (default "Intensity", "uAU", "mVolts") is text; a stored empty
// text is returned as empty text.
ORVANTA_API int GetOrvantaMSscalingFlag(int& flag);
ORVANTA_API int SetOrvantaMSscalingFlag(int flag);
ORVANTA_API int GetOrvantaMSisLabelFromDetector(int& flag);
ORVANTA_API int SetOrvantaMSisLabelFromDetector(int flag);
ORVANTA_API int GetOrvantaMSuserLabel(CString& label);
ORVANTA_API int SetOrvantaMSuserLabel(CString label);

ORVANTA_API int GetOrvantaPDAscalingFlag(int& flag);
ORVANTA_API int SetOrvantaPDAscalingFlag(int flag);
ORVANTA_API int GetOrvantaPDAisLabelFromDetector(int& flag);
ORVANTA_API int SetOrvantaPDAisLabelFromDetector(int flag);
ORVANTA_API int GetOrvantaPDAuserLabel(CString& label);
ORVANTA_API int SetOrvantaPDAuserLabel(CString label);

ORVANTA_API int GetOrvantaOtherscalingFlag(int& flag);
ORVANTA_API int SetOrvantaOtherscalingFlag(int flag);
ORVANTA_API int GetOrvantaOtherisLabelFromDetector(int& flag);
ORVANTA_API int SetOrvantaOtherisLabelFromDetector(int flag);
ORVANTA_API int GetOrvantaOtheruserLabel(CString& label);
ORVANTA_API int SetOrvantaOtheruserLabel(CString label);

// The setting of the device's detector class (group rule above), stored or default. These return
// the value itself, not a success result.
ORVANTA_API int GetOrvantaDefaultScalingForDevice(VirtualDeviceType type);
ORVANTA_API int GetOrvantaDefaultIsLabelFromDetectorForDevice(VirtualDeviceType type);
ORVANTA_API CString GetOrvantaDefaultUserLabelForDevice(VirtualDeviceType type);

// ---------------------------------------------------------------------------------------------
// Display fonts. HKEY_CURRENT_USER, "Global", plain text (sizes are neither parsed nor checked).
// Every getter: "written back".
//   "Kelplt_ProporPitchFontName"     default "Arial"
//   "Kelplt_ProporPitchFontMaxSize"  default "0.167"
//   "Kelplt_ProporPitchFontMinSize"  default "0.111"
//   "Kelplt_FixedPitchFontName"      default "Courier New"
//   "Kelplt_FixedPitchFontMaxSize"   default "0.167"
//   "Kelplt_FixedPitchFontMinSize"   default "0.111"
ORVANTA_API int GetOrvantaProportionalFontName(CString& name);
ORVANTA_API int SetOrvantaProportionalFontName(CString name);
ORVANTA_API int GetOrvantaProportionalFontMaxSize(CString& size);
ORVANTA_API int SetOrvantaProportionalFontMaxSize(CString size);
ORVANTA_API int GetOrvantaProportionalFontMinSize(CString& size);
ORVANTA_API int SetOrvantaProportionalFontMinSize(CString size);
ORVANTA_API int GetOrvantaFixedPitchFontName(CString& name);
ORVANTA_API int SetOrvantaFixedPitchFontName(CString name);
ORVANTA_API int GetOrvantaFixedPitchFontMaxSize(CString& size);
ORVANTA_API int SetOrvantaFixedPitchFontMaxSize(CString size);
ORVANTA_API int GetOrvantaFixedPitchFontMinSize(CString& size);
ORVANTA_API int SetOrvantaFixedPitchFontMinSize(CString size);

// ---------------------------------------------------------------------------------------------
// The Deduzu companion and the Zedaverade shutdown mode.

// 1 when the key "Software\Flo-Tek\Deduzu" (absolute) of HKEY_LOCAL_MACHINE can be opened for
// reading; no value in it is read. A key of that name in HKEY_CURRENT_USER does not count.
ORVANTA_API int IsTargetInstalled();

// HKEY_LOCAL_MACHINE, "Deduzu\Configuration", "ProcessingMode" (default 0, written back). A
// caller that may not write the machine root gets the default and 0 while the value is missing.
ORVANTA_API int GetOrvantaProcessingMode(int& mode);
ORVANTA_API int SetOrvantaProcessingMode(int mode);

// HKEY_CURRENT_USER, "Deduzu\Configuration": "MaxPeakIntensityExpected" (double, default
// 8000000.0, written back), "TargetInstrumentName" (text, "default.i", written back) and
// "TargetSpectralScaling" (integer, default 0; "default, 1", nothing written).
ORVANTA_API int GetMaxPeakIntensityExpected(double& intensity);
ORVANTA_API int SetMaxPeakIntensityExpected(double intensity);
ORVANTA_API int GetTargetInstrumentName(CString& name);
ORVANTA_API int SetTargetInstrumentName(CString name);
ORVANTA_API int GetTargetSpectralScaling(int& scaling);
ORVANTA_API int SetTargetSpectralScaling(int scaling);

// HKEY_LOCAL_MACHINE, "Global\Zedaverade ShutDown", "ShutDownMode" (default 1, written back; 0
// while missing for a caller that may not write the machine root).
ORVANTA_API int GetZedaveradeShutDownMode(int& mode);
ORVANTA_API int SetZedaveradeShutDownMode(int mode);

#endif  // ORVANTA_SETTINGS_H_
