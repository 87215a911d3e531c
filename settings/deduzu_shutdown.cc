// The Deduzu companion and the Zedaverade shutdown mode.
#include "orvanta/settings.h"
#include "settings/patterns.h"

using orvanta::settings::Get;
using orvanta::settings::Row;
using orvanta::settings::Set;
using enum orvanta::settings::SettingId;

// Answers installation state from the store and passes the companion's settings through to their
// table rows. The check opens the row's key for reading and closes it again: no value is read and
// no key is created, so an empty key counts as installed.
int IsTargetInstalled() { return orvanta::settings::KeyPresent(Row(kDeduzuInstalled)); }

int GetOrvantaProcessingMode(int& mode) { return Get<kProcessingMode>(mode); }
int SetOrvantaProcessingMode(int mode) { return Set<kProcessingMode>(mode); }
// The double must match a row of the kDouble form, or Get fails to compile. The result is only a
// status; the number comes back through the reference.
int GetMaxPeakIntensityExpected(double& intensity) {
  return Get<kMaxPeakIntensityExpected>(intensity);
}
int SetMaxPeakIntensityExpected(double intensity) {
  return Set<kMaxPeakIntensityExpected>(intensity);
}
int GetTargetInstrumentName(CString& name) { return Get<kTargetInstrumentName>(name); }
int SetTargetInstrumentName(CString name) { return Set<kTargetInstrumentName>(name); }
int GetTargetSpectralScaling(int& scaling) { return Get<kTargetSpectralScaling>(scaling); }
int SetTargetSpectralScaling(int scaling) { return Set<kTargetSpectralScaling>(scaling); }
int GetZedaveradeShutDownMode(int& mode) { return Get<kShutDownMode>(mode); }
int SetZedaveradeShutDownMode(int mode) { return Set<kShutDownMode>(mode); }
