// A small program built against the installed library: it reads two settings and lists the
// configured devices.
#include <orvanta/devices.h>
#include <orvanta/settings.h>

#include <cstdio>
#include <cwchar>

int main() {
  ePeakDetectionAlgorithm detector{};
  int stored = GetOrvantaMSPeakDetectionType(detector);
  std::printf("MS peak detector type: %d (%s)\n", static_cast<int>(detector),
              stored ? "stored" : "default");

  int precision = 0;
  stored = GetOrvantaMassPrecision(precision);
  std::printf("mass precision: %d (%s)\n", precision, stored ? "stored" : "default");

  CArray<device_info, device_info&> devices;
  // The 0 drops records whose "OrvaVersion" differs from the data system version. The result is
  // also 0 when this process may not write the machine root, so an empty list does not prove that
  // nothing is configured.
  int count = GetConfiguredDevicesInfo(devices, 0);
  std::printf("configured devices: %d\n", count);
  for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
    CString type;
    TranslateDeviceTypeToString(devices[i].device_type, type);
    // A variadic call does not convert a CString to the const wchar_t* that %ls reads, hence
    // GetString() on each text.
    std::printf("  %ls (%ls, version %ls)\n", devices[i].name.GetString(), type.GetString(),
                devices[i].version.GetString());
  }
  return 0;
}
