// A small program built against the library: it reads two settings, stores one of the user's own
// and reads it back, and lists the configured devices.
#include <orvanta/devices.h>
#include <orvanta/settings.h>

#include <cstdio>
#include <cwchar>

int main() {
  ePeakDetectionAlgorithm detector{};
  int stored = GetOrvantaMSPeakDetectionType(detector);
  std::printf("MS peak detector type: %d (%s)\n", static_cast<int>(detector),
              stored ? "stored" : "default");

  // A getter of this kind gives the default, and 0, while the value is missing.
  int precision = 0;
  stored = GetOrvantaMassPrecision(precision);
  std::printf("mass precision: %d (%s)\n", precision, stored ? "stored" : "default");

  // The user's own settings (HKEY_CURRENT_USER) are the user's to write; storing the value just
  // read changes nothing that the user sees. A setter gives 0 when the store refused the write,
  // and leaves the store as it was; orvreg, run by the same user, tells why.
  if (!SetOrvantaMassPrecision(precision)) {
    std::printf("mass precision: the store refused the write\n");
    return 1;
  }
  stored = GetOrvantaMassPrecision(precision);
  std::printf("mass precision: %d (%s)\n", precision, stored ? "stored" : "default");

  // The device lists open the machine's keys for writing: a user who may not write the machine
  // hive gets empty lists.
  CArray<device_info, device_info&> devices;
  int count = GetConfiguredDevicesInfo(devices, 0);
  std::printf("configured devices: %d\n", count);
  for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
    CString type;
    TranslateDeviceTypeToString(devices[i].device_type, type);
    std::printf("  %ls (%ls, version %ls)\n", devices[i].name.GetString(), type.GetString(),
                devices[i].version.GetString());
  }
  return 0;
}
