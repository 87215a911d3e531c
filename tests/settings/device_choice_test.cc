// The ...ForDevice functions: the detector group a VirtualDeviceType chooses, and that group's
// setting.
#include <string>

#include "tests/settings/settings_test.h"

namespace orvanta::testing {
namespace {

// Checks that a device type number leads to one of three detector groups and that the peak type,
// scaling, label flag and label text all come from that group. One table gives the group expected
// for each number and SettingsOf gives the names and defaults of a group, so the tests build their
// expectations without the code under test. Peak types are separate values of one shared key,
// while the other settings use the same value names under a key per group.
class DeviceChoiceTest : public SettingsTest {};

enum class Group { kMassSpectrometer, kOther, kPdaUv };

struct DeviceType {
  int number;
  Group group;
};

// Besides 0 and 5, the far-off numbers -1 and 1000 are expected in the mass spectrometer group,
// which makes it the fallback.
const DeviceType kDeviceTypes[] = {
    {0, Group::kMassSpectrometer},
    {1, Group::kOther},
    {2, Group::kOther},
    {3, Group::kPdaUv},
    {4, Group::kPdaUv},
    {5, Group::kMassSpectrometer},
    {-1, Group::kMassSpectrometer},
    {1000, Group::kMassSpectrometer},
};

VirtualDeviceType AsType(int number) { return static_cast<VirtualDeviceType>(number); }

// Per group: peak type value name, scaling key, the defaults of its settings.
struct GroupSettings {
  const wchar_t* peak_value;
  int peak_default;
  const wchar_t* scaling_key;
  // Must stay 0 or 1, because the flag test flips it with 1 - scale and stores it as FALSE or
  // TRUE.
  int scale_default;
  const wchar_t* label_default;
};

// The mass spectrometer case leaves the switch for the last return, so the function returns a row
// on every path.
GroupSettings SettingsOf(Group group) {
  switch (group) {
    case Group::kOther:
      return {L"Other Peak Detector Type", 1, L"Global\\Scaling\\Other Detector", 1, L"mVolts"};
    case Group::kPdaUv:
      return {L"PDA or UV Peak Detector Type", 2, L"Global\\Scaling\\PDA Detector", 1, L"uAU"};
    case Group::kMassSpectrometer:
      break;
  }
  return {L"MS Peak Detector Type", 1, L"Global\\Scaling\\Mass Spectrometer", 0, L"Intensity"};
}

TEST_F(DeviceChoiceTest, WithNothingStoredEachDeviceTypeGetsItsGroupsDefaults) {
  for (const DeviceType& type : kDeviceTypes) {
    SCOPED_TRACE(type.number);
    GroupSettings group = SettingsOf(type.group);
    EXPECT_EQ(GetOrvantaDefaultPeakDetectionTypeForDevice(AsType(type.number)), group.peak_default);
    EXPECT_EQ(GetOrvantaDefaultScalingForDevice(AsType(type.number)), group.scale_default);
    EXPECT_EQ(GetOrvantaDefaultIsLabelFromDetectorForDevice(AsType(type.number)), 1);
    EXPECT_EQ(GetOrvantaDefaultUserLabelForDevice(AsType(type.number)), group.label_default);
  }
  // The 32 calls above, four for each of eight types, must not even have created the Software key:
  // these defaults are not written back.
  EXPECT_EQ(StoredSubKeys(HKEY_CURRENT_USER, L"Software"), std::vector<std::wstring>{L"<no key>"});
}

TEST_F(DeviceChoiceTest, PeakDetectionTypeComesFromTheGroupsOwnValue) {
  Store(kUserGlobal, L"MS Peak Detector Type", L"11");
  Store(kUserGlobal, L"Other Peak Detector Type", L"12");
  Store(kUserGlobal, L"PDA or UV Peak Detector Type", L"13");
  Store(kUserGlobal, L"Peak Detector Type", L"14");  // never consulted here
  for (const DeviceType& type : kDeviceTypes) {
    SCOPED_TRACE(type.number);
    // Type 4 is in the PDA or UV group and expects 13; type 1000 falls back and expects 11.
    int expected = type.group == Group::kOther ? 12 : type.group == Group::kPdaUv ? 13 : 11;
    EXPECT_EQ(GetOrvantaDefaultPeakDetectionTypeForDevice(AsType(type.number)), expected);
  }
}

TEST_F(DeviceChoiceTest, UserLabelComesFromTheGroupsOwnKey) {
  for (Group group : {Group::kMassSpectrometer, Group::kOther, Group::kPdaUv}) {
    // The stored label, such as "label of uAU", differs from the default "uAU", so a getter that
    // ignored the store would fail.
    Store({HKEY_CURRENT_USER, SettingsOf(group).scaling_key}, L"Default User Supplied Label",
          std::wstring(L"label of ") + SettingsOf(group).label_default);
  }
  for (const DeviceType& type : kDeviceTypes) {
    SCOPED_TRACE(type.number);
    EXPECT_EQ(std::wstring(GetOrvantaDefaultUserLabelForDevice(AsType(type.number)).GetString()),
              std::wstring(L"label of ") + SettingsOf(type.group).label_default);
  }
}

TEST_F(DeviceChoiceTest, FlagsComeFromTheGroupsOwnKey) {
  // One group at a time holds the opposite of its defaults; every device type of that group sees
  // it, every other type its own group's default.
  for (Group changed : {Group::kMassSpectrometer, Group::kOther, Group::kPdaUv}) {
    SCOPED_TRACE(static_cast<int>(changed));
    Place place{HKEY_CURRENT_USER, SettingsOf(changed).scaling_key};
    // The mass spectrometer default is 0, so TRUE is stored there; the other two default to 1 and
    // get FALSE.
    Store(place, L"Use Absolute Scale", SettingsOf(changed).scale_default ? L"FALSE" : L"TRUE");
    Store(place, L"Get Label From Detector", L"FALSE");
    for (const DeviceType& type : kDeviceTypes) {
      SCOPED_TRACE(type.number);
      int scale = SettingsOf(type.group).scale_default;
      int from_detector = 1;
      if (type.group == changed) {
        scale = 1 - scale;
        from_detector = 0;
      }
      EXPECT_EQ(GetOrvantaDefaultScalingForDevice(AsType(type.number)), scale);
      EXPECT_EQ(GetOrvantaDefaultIsLabelFromDetectorForDevice(AsType(type.number)), from_detector);
    }
    // Store the default values again, so that the next pass has only its own group changed.
    Store(place, L"Use Absolute Scale", SettingsOf(changed).scale_default ? L"TRUE" : L"FALSE");
    Store(place, L"Get Label From Detector", L"TRUE");
  }
}

}  // namespace
}  // namespace orvanta::testing
