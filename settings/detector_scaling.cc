// Detector scaling and labels.
#include "orvanta/settings.h"
#include "settings/patterns.h"

using orvanta::settings::DetectorGroup;
using orvanta::settings::Get;
using orvanta::settings::Set;
using enum orvanta::settings::SettingId;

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

int GetOrvantaDefaultScalingForDevice(VirtualDeviceType type) {
  int flag = 0;
  switch (orvanta::settings::GroupOf(type)) {
    case DetectorGroup::kOther:
      GetOrvantaOtherscalingFlag(flag);
      break;
    case DetectorGroup::kPdaUv:
      GetOrvantaPDAscalingFlag(flag);
      break;
    case DetectorGroup::kMassSpectrometer:
      GetOrvantaMSscalingFlag(flag);
      break;
  }
  return flag;
}

int GetOrvantaDefaultIsLabelFromDetectorForDevice(VirtualDeviceType type) {
  int flag = 0;
  switch (orvanta::settings::GroupOf(type)) {
    case DetectorGroup::kOther:
      GetOrvantaOtherisLabelFromDetector(flag);
      break;
    case DetectorGroup::kPdaUv:
      GetOrvantaPDAisLabelFromDetector(flag);
      break;
    case DetectorGroup::kMassSpectrometer:
      GetOrvantaMSisLabelFromDetector(flag);
      break;
  }
  return flag;
}

CString GetOrvantaDefaultUserLabelForDevice(VirtualDeviceType type) {
  CString label;
  switch (orvanta::settings::GroupOf(type)) {
    case DetectorGroup::kOther:
      GetOrvantaOtheruserLabel(label);
      break;
    case DetectorGroup::kPdaUv:
      GetOrvantaPDAuserLabel(label);
      break;
    case DetectorGroup::kMassSpectrometer:
      GetOrvantaMSuserLabel(label);
      break;
  }
  return label;
}
