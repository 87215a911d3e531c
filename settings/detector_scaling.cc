// Detector scaling and labels.
#include "orvanta/settings.h"
#include "settings/patterns.h"

using orvanta::settings::DetectorRows;
using orvanta::settings::ForDevice;
using orvanta::settings::Get;
using orvanta::settings::Set;
using enum orvanta::settings::SettingId;

// Gives three detector groups the same trio of settings, a scaling flag, a label-source flag and a
// user label, and then answers by device type from those same rows. The getters and setters return
// a status and pass the value separately, while the ForDevice functions at the end return the
// value itself, so their callers get no sign of a failed read.
int GetOrvantaMSscalingFlag(int& flag) { return Get<kMSAbsoluteScale>(flag); }
int SetOrvantaMSscalingFlag(int flag) { return Set<kMSAbsoluteScale>(flag); }
int GetOrvantaMSisLabelFromDetector(int& flag) { return Get<kMSLabelFromDetector>(flag); }
int SetOrvantaMSisLabelFromDetector(int flag) { return Set<kMSLabelFromDetector>(flag); }
int GetOrvantaMSuserLabel(CString& label) { return Get<kMSUserLabel>(label); }
int SetOrvantaMSuserLabel(CString label) { return Set<kMSUserLabel>(label); }

int GetOrvantaPDAscalingFlag(int& flag) { return Get<kPDAAbsoluteScale>(flag); }
int SetOrvantaPDAscalingFlag(int flag) { return Set<kPDAAbsoluteScale>(flag); }
int GetOrvantaPDAisLabelFromDetector(int& flag) { return Get<kPDALabelFromDetector>(flag); }
int SetOrvantaPDAisLabelFromDetector(int flag) { return Set<kPDALabelFromDetector>(flag); }
int GetOrvantaPDAuserLabel(CString& label) { return Get<kPDAUserLabel>(label); }
int SetOrvantaPDAuserLabel(CString label) { return Set<kPDAUserLabel>(label); }

int GetOrvantaOtherscalingFlag(int& flag) { return Get<kOtherAbsoluteScale>(flag); }
int SetOrvantaOtherscalingFlag(int flag) { return Set<kOtherAbsoluteScale>(flag); }
int GetOrvantaOtherisLabelFromDetector(int& flag) { return Get<kOtherLabelFromDetector>(flag); }
int SetOrvantaOtherisLabelFromDetector(int flag) { return Set<kOtherLabelFromDetector>(flag); }
int GetOrvantaOtheruserLabel(CString& label) { return Get<kOtherUserLabel>(label); }
int SetOrvantaOtheruserLabel(CString label) { return Set<kOtherUserLabel>(label); }

// Type 3 picks the PDA/UV rows and so reads kPDAAbsoluteScale; a type of 9 falls back to the mass
// spectrometer. The 0 is what remains when the getter sets nothing.
int GetOrvantaDefaultScalingForDevice(VirtualDeviceType type) {
  return ForDevice<&DetectorRows::absolute_scale>(type, 0);
}

int GetOrvantaDefaultIsLabelFromDetectorForDevice(VirtualDeviceType type) {
  return ForDevice<&DetectorRows::label_from_detector>(type, 0);
}

// Empty text can mean an empty stored label or no value at all.
CString GetOrvantaDefaultUserLabelForDevice(VirtualDeviceType type) {
  return ForDevice<&DetectorRows::user_label>(type, CString());
}
