// Peak detection and mass tolerance settings.
#include "orvanta/settings.h"
#include "platform/failure_boundary.h"
#include "settings/patterns.h"

using orvanta::settings::AddTo;
using orvanta::settings::DetectorRows;
using orvanta::settings::ForDevice;
using orvanta::settings::Get;
using orvanta::settings::GetFrom;
using orvanta::settings::ReadingKey;
using orvanta::settings::Row;
using orvanta::settings::Set;
using orvanta::settings::WritesOf;
using enum orvanta::settings::SettingId;

// These getters and setters are paired by setting id: both name the same row of the settings
// table, so a type written by one is read back by the other from the same key and value. The rows
// here use kDefaultResult0, so a getter returning 0 has still filled its output with the row's
// default; for this one that is 1.
int GetOrvantaMSPeakDetectionType(ePeakDetectionAlgorithm& type) {
  return Get<kMSPeakDetectorType>(type);
}
int SetOrvantaMSPeakDetectionType(ePeakDetectionAlgorithm type) {
  return Set<kMSPeakDetectorType>(type);
}
// With nothing stored this gives 2, where the other three detector type rows give 1.
int GetOrvantaPDAUVPeakDetectionType(ePeakDetectionAlgorithm& type) {
  return Get<kPDAUVPeakDetectorType>(type);
}
int SetOrvantaPDAUVPeakDetectionType(ePeakDetectionAlgorithm type) {
  return Set<kPDAUVPeakDetectorType>(type);
}
int GetOrvantaOtherPeakDetectionType(ePeakDetectionAlgorithm& type) {
  return Get<kOtherPeakDetectorType>(type);
}
int SetOrvantaOtherPeakDetectionType(ePeakDetectionAlgorithm type) {
  return Set<kOtherPeakDetectorType>(type);
}
// This is a value of its own, not a fallback for the three above: when one of those is missing,
// its own row's default is used.
int GetOrvantaPeakDetectionType(ePeakDetectionAlgorithm& type) {
  return Get<kPeakDetectorType>(type);
}
int SetOrvantaPeakDetectionType(ePeakDetectionAlgorithm type) {
  return Set<kPeakDetectorType>(type);
}

// Only the type comes back, without a result code, so a caller can't tell a stored type from a
// default.
ePeakDetectionAlgorithm GetOrvantaDefaultPeakDetectionTypeForDevice(VirtualDeviceType type) {
  // The getter always fills the type, with its default when nothing is stored.
  return static_cast<ePeakDetectionAlgorithm>(ForDevice<&DetectorRows::peak_detector_type>(
      type, static_cast<int>(kPeakDetectionAlgorithm1)));
}

// Value and unit are separate rows, each with its own default: with neither stored, the getters
// give 500.0 and unit 0, "Mmu". Setting one leaves the other as it was.
int GetOrvantaMassResolution(double& tolerance) { return Get<kToleranceValue>(tolerance); }
int SetOrvantaMassResolution(double tolerance) { return Set<kToleranceValue>(tolerance); }

// The unit is stored as text: "Ppm" reads as 1, while unknown text counts as missing and gives
// unit 0 with result 0.
int GetOrvantaMassResolutionUnit(ToleranceUnit& unit) { return Get<kToleranceUnit>(unit); }
int SetOrvantaMassResolutionUnit(ToleranceUnit unit) { return Set<kToleranceUnit>(unit); }

// Only a stored number 1 reads as 1; a stored 2 gives 0.
int GetOrvantaUseUserMassResolution(int& use) { return Get<kUseUserDefinedTolerance>(use); }
int SetOrvantaUseUserMassResolution(int use) { return Set<kUseUserDefinedTolerance>(use); }

// The four mass-defect values share one key: read through one key object, written in one set.
static_assert(orvanta::settings::SameKey(kMassDefect1, kMassDefectMass1) &&
              orvanta::settings::SameKey(kMassDefect1, kMassDefect2) &&
              orvanta::settings::SameKey(kMassDefect1, kMassDefectMass2));

// With nothing stored the outputs are 0, 1.0, 300 and 1000.0 and the result is 0. One missing
// value is enough for result 0, though the others still hold what was stored.
int GetOrvantaMassDefect(int& defect1, double& mass1, int& defect2, double& mass2) {
  return orvanta::AtBoundary(0, [&] {
    CKRegKey key = ReadingKey(Row(kMassDefect1));
    // Every read is made, whatever the others gave.
    int read_defect1 = GetFrom<kMassDefect1>(key, defect1);
    int read_mass1 = GetFrom<kMassDefectMass1>(key, mass1);
    int read_defect2 = GetFrom<kMassDefect2>(key, defect2);
    int read_mass2 = GetFrom<kMassDefectMass2>(key, mass2);
    // The results are combined only here because && stops at the first 0; chaining the calls
    // themselves would leave later outputs unfilled.
    return read_defect1 && read_mass1 && read_defect2 && read_mass2 ? 1 : 0;
  });
}

int SetOrvantaMassDefect(int defect1, double mass1, int defect2, double mass2) {
  return orvanta::AtBoundary(0, [&] {
    // The four together, in one commit: a failure of one leaves all four as they were.
    orvanta::registry::ValueWrites writes = WritesOf(Row(kMassDefect1));
    bool added = AddTo<kMassDefect1>(writes, defect1) && AddTo<kMassDefectMass1>(writes, mass1) &&
                 AddTo<kMassDefect2>(writes, defect2) && AddTo<kMassDefectMass2>(writes, mass2);
    return added && writes.Apply() == ERROR_SUCCESS ? 1 : 0;
  });
}

int GetOrvantaMassPrecision(int& precision) { return Get<kMassPrecision>(precision); }
int SetOrvantaMassPrecision(int precision) { return Set<kMassPrecision>(precision); }
// Both precisions use the value name "Default" but under different keys, so they stay independent;
// each defaults to 2.
int GetOrvantaRetentionTimePrecision(int& precision) {
  return Get<kRetentionTimePrecision>(precision);
}
int SetOrvantaRetentionTimePrecision(int precision) {
  return Set<kRetentionTimePrecision>(precision);
}
