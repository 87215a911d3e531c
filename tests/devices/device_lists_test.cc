// The device lists: the version filter, skipped names, fresh records, the flag array and the
// autosampler.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orvanta/devices.h"
#include "tests/devices/device_test.h"

namespace orvanta::testing {
namespace {

using Names = std::vector<std::wstring>;

class DeviceListsTest : public DeviceTest {
 protected:
  // Five devices for the version 2.0a, in the store's order of names:
  //   V  OrvaVersion 1.0   configured
  //   W  OrvaVersion 2.0A  configured
  //   X  OrvaVersion 2.0a  configured
  //   Y  OrvaVersion 1.5
  //   Z  no OrvaVersion    configured
  void SeedVersions() {
    // W differs from the system version only in the case of its letter and counts as matching, and
    // so does Z, which stores none. That leaves V and Y out of date, of which only V is
    // configured.
    SetSystemVersion(L"2.0a");
    SeedDevice(L"V", {{L"OrvaVersion", L"1.0"}, {L"Device Type", L"0"}});
    SeedDevice(L"W", {{L"OrvaVersion", L"2.0A"}, {L"Device Type", L"1"}});
    SeedDevice(L"X", {{L"OrvaVersion", L"2.0a"}, {L"Device Type", L"0"}});
    SeedDevice(L"Y", {{L"OrvaVersion", L"1.5"}, {L"Device Type", L"0"}});
    SeedDevice(L"Z", {{L"Device Type", L"3"}});
    for (const wchar_t* name : {L"V", L"W", L"X", L"Z"}) SeedConfigEntry(name);
  }
};

// A list function under test, giving the names it listed and its result.
struct Listing {
  int result;
  Names names;
};
using ListFunction = std::function<Listing()>;

Listing Devices(int (*list)(CArray<device_info, device_info&>&, int), int all_versions) {
  CArray<device_info, device_info&> devices;
  // A leftover that the list function has to clear: if it only added, "stale" would be the first
  // name in the listing.
  device_info stale = DistinctRecord(L"stale", L"stale", eMS);
  devices.Add(stale);
  int result = list(devices, all_versions);
  return {result, NamesOf(devices)};
}

Listing OutOfDate() {
  CArray<device_info, device_info&> devices;
  device_info stale = DistinctRecord(L"stale", L"stale", eMS);
  devices.Add(stale);
  CWordArray flags;
  int result = GetOutOfDateDevicesInfo(devices, flags);
  return {result, NamesOf(devices)};
}

Listing OfType(eDeviceTypes type, int all_versions) {
  CStringArray names;
  Fill(names, {L"stale"});
  int result = GetConfiguredDevicesOfType(type, names, all_versions);
  return {result, Strings(names)};
}

struct ListCase {
  const char* label;
  ListFunction list;
  Names expected;
};

// The functions in the cases run only when called, so one table serves both a seeded store and an
// empty one. The type cases go by the stored number: V, X and Y have 0, which is MS, but Y is not
// configured, which leaves V and X, and the version filter then leaves X. Flag 7 has to list the
// same as 1, so the flag is not a comparison with 1.
const std::vector<ListCase>& VersionCases() {
  static const std::vector<ListCase> cases = {
      {"available, matching",
       [] { return Devices(GetAvailableDevicesInfo, 0); },
       {L"W", L"X", L"Z"}},
      {"available, all",
       [] { return Devices(GetAvailableDevicesInfo, 1); },
       {L"V", L"W", L"X", L"Y", L"Z"}},
      {"available, flag 7",
       [] { return Devices(GetAvailableDevicesInfo, 7); },
       {L"V", L"W", L"X", L"Y", L"Z"}},
      {"configured, matching",
       [] { return Devices(GetConfiguredDevicesInfo, 0); },
       {L"W", L"X", L"Z"}},
      {"configured, all",
       [] { return Devices(GetConfiguredDevicesInfo, 1); },
       {L"V", L"W", L"X", L"Z"}},
      {"out of date", OutOfDate, {L"V", L"Y"}},
      {"of type All, matching", [] { return OfType(eAll, 0); }, {L"W", L"X", L"Z"}},
      {"of type All, all", [] { return OfType(eAll, 1); }, {L"V", L"W", L"X", L"Z"}},
      {"of type MS, matching", [] { return OfType(eMS, 0); }, {L"X"}},
      {"of type MS, all", [] { return OfType(eMS, 1); }, {L"V", L"X"}},
      {"of type LC, matching", [] { return OfType(eLC, 0); }, {L"W"}},
      {"of type GC", [] { return OfType(eGC, 1); }, {}},
  };
  return cases;
}

TEST_F(DeviceListsTest, VersionFilterAcrossTheListFunctions) {
  SeedVersions();
  for (const ListCase& c : VersionCases()) {
    SCOPED_TRACE(c.label);
    Listing listing = c.list();
    EXPECT_EQ(listing.names, c.expected);
    EXPECT_EQ(listing.result, static_cast<int>(c.expected.size()));
  }
}

TEST_F(DeviceListsTest, WithoutAStoredVersionOnlyEngineeringRecordsMatch) {
  SeedDevice(L"A", {{L"OrvaVersion", L"(Engineering)"}});
  SeedDevice(L"B", {{L"OrvaVersion", L"(ENGINEERING)"}});
  SeedDevice(L"C", {{L"OrvaVersion", L"2.0a"}});
  SeedDevice(L"D", {});
  SeedDevice(L"E", {{L"OrvaVersion", L""}});
  // No version is set, so the system's counts as (Engineering), compared without regard to case; D
  // stores no OrvaVersion and matches whatever the system has.
  EXPECT_EQ(Devices(GetAvailableDevicesInfo, 0).names, (Names{L"A", L"B", L"D"}));
  EXPECT_EQ(OutOfDate().names, (Names{L"C", L"E"}));
}

TEST_F(DeviceListsTest, VersionLettersFoldTheSameInEveryLocale) {
  SetSystemVersion(L"\u00e9dition 2");
  // U+00C9 is the capital of U+00E9. Folding only A to Z would leave the two apart and put Upper
  // among the out of date; Other lacks the accent and must not match.
  SeedDevice(L"Upper", {{L"OrvaVersion", L"\u00c9DITION 2"}});
  SeedDevice(L"Other", {{L"OrvaVersion", L"edition 2"}});
  EXPECT_EQ(Devices(GetAvailableDevicesInfo, 0).names, Names{L"Upper"});
  EXPECT_EQ(OutOfDate().names, Names{L"Other"});
}

TEST_F(DeviceListsTest, ListedRecordsCarryTheStoredValuesAndFreshDefaults) {
  SetSystemVersion(L"3.1");
  device_info full = DistinctRecord(L"Full", L"f", eDetector);
  // Set to the system's version so that the record passes the filter of the call with flag 0
  // below.
  full.orva_version = L"3.1";
  ASSERT_EQ(AddOrReplaceDeviceInfo(full), 1);
  SeedDevice(L"Partial", {{L"UI", L"only ui"}});
  SeedDevice(L"ZEmpty", {});

  CArray<device_info, device_info&> devices;
  ASSERT_EQ(GetAvailableDevicesInfo(devices, 0), 3);
  ASSERT_EQ(NamesOf(devices), (Names{L"Full", L"Partial", L"ZEmpty"}));
  for (const TextMember& text : kTextMembers) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(text.value_name)));
    EXPECT_EQ(devices[0].*text.member, full.*text.member);
    std::wstring name = text.value_name;
    // A record is made afresh for each name: nothing of the one before it shows through.
    CString partial = name == L"UI" ? CString(L"only ui") : CString();
    // The two version texts are the only ones that do not default to empty: where nothing is
    // stored they are the system's version, 3.1.
    if (name == L"Version" || name == L"OrvaVersion") partial = L"3.1";
    EXPECT_EQ(devices[1].*text.member, partial);
    bool is_version = name == L"Version" || name == L"OrvaVersion";
    EXPECT_EQ(devices[2].*text.member, is_version ? CString(L"3.1") : CString());
  }
  EXPECT_EQ(devices[0].device_type, eDetector);
  EXPECT_EQ(devices[1].device_type, kUnknownDeviceType);
  EXPECT_EQ(devices[2].device_type, kUnknownDeviceType);
}

TEST_F(DeviceListsTest, ListedNameIsTheEnumeratedOne) {
  // The entry and the record differ in case. The record is still found, but the name given back is
  // the one listed from CurrentConfig, PUMP.
  SeedDevice(L"Pump", {{L"Device Type", L"1"}});
  SeedConfigEntry(L"PUMP");
  CArray<device_info, device_info&> devices;
  ASSERT_EQ(GetConfiguredDevicesInfo(devices, 0), 1);
  EXPECT_EQ(devices[0].name, L"PUMP");
}

// A device adds to a scan only what reading it takes: its name listed, its key opened (below the
// Devices key, which the scan holds open), its values read and its key closed; not a check of its
// key's existence apart from that opening, nor an opening of the Devices key for each device.
TEST_F(DeviceListsTest, EachDeviceAddsOnlyItsOwnReadingToTheRegistryCallsOfAScan) {
  SetSystemVersion(L"2.0a");
  auto calls_of_scan = [](int listed) {
    CArray<device_info, device_info&> devices;
    std::size_t before = store::testing::OperationCount();
    EXPECT_EQ(GetAvailableDevicesInfo(devices, 0), listed);
    return store::testing::OperationCount() - before;
  };
  SeedDevice(L"A", {{L"Device Type", L"0"}});
  // This scan is thrown away: it alone pays for reading the version, which would make `one` too
  // high and the difference too small.
  calls_of_scan(1);  // the version read and cached
  std::size_t one = calls_of_scan(1);
  SeedDevice(L"B", {{L"Device Type", L"1"}});
  std::size_t two = calls_of_scan(2);
  // Both counts are unsigned, so a smaller `two` would wrap around to a huge difference; equal
  // counts would mean that nothing was measured.
  ASSERT_GT(two, one);
  // A listing step, the opening, the 17 values, the closing.
  EXPECT_LE(two - one, 1 + 1 + 17 + 1u);
}

TEST_F(DeviceListsTest, ConfigurationEntriesWithoutARecordAreSkipped) {
  SeedDevice(L"A", {{L"Device Type", L"2"}});
  SeedConfigEntry(L"A");
  SeedConfigEntry(L"B");
  SeedKey(Product(L"Devices"));
  EXPECT_EQ(Devices(GetConfiguredDevicesInfo, 0).names, Names{L"A"});
  EXPECT_EQ(Devices(GetConfiguredDevicesInfo, 0).result, 1);
  EXPECT_EQ(OfType(eAll, 0).names, Names{L"A"});
  EXPECT_EQ(OfType(eGC, 0).names, Names{L"A"});
}

TEST_F(DeviceListsTest, NothingToEnumerateGivesZeroAndEmptyArrays) {
  struct Case {
    const char* label;
    std::function<void()> seed;
  };
  const std::vector<Case> seeds = {
      {"no keys at all", [] {}},
      {"empty CurrentConfig and Devices",
       [] {
         SeedKey(Product(L"CurrentConfig"));
         SeedKey(Product(L"Devices"));
       }},
  };
  for (const Case& seed : seeds) {
    SCOPED_TRACE(seed.label);
    // Both seeds go into the same store, so their order matters: the case without keys has to come
    // first.
    seed.seed();
    for (const ListCase& c : VersionCases()) {
      SCOPED_TRACE(c.label);
      Listing listing = c.list();
      // The arrays start with a stale element, so an empty listing also shows that they are
      // emptied when there is nothing to list.
      EXPECT_EQ(listing.result, 0);
      EXPECT_EQ(listing.names, Names{});
    }
  }
}

TEST_F(DeviceListsTest, DevicesWithoutATypeAreNeverCountedAsMassSpectrometers) {
  SeedDevice(L"Untyped", {});
  // Text that is no number turns into 0 in the usual C conversions, and 0 is the type of Ms; a
  // textual type must not pass for it.
  SeedDevice(L"Textual", {{L"Device Type", L"mass spec"}});
  SeedDevice(L"Ms", {{L"Device Type", L"0"}});
  for (const wchar_t* name : {L"Untyped", L"Textual", L"Ms"}) SeedConfigEntry(name);
  EXPECT_EQ(OfType(eMS, 0).names, Names{L"Ms"});
  // eAll asks for no type, so the two others are listed too; the order is by name, not that of
  // seeding.
  EXPECT_EQ(OfType(eAll, 0).names, (Names{L"Ms", L"Textual", L"Untyped"}));
}

TEST_F(DeviceListsTest, OutOfDateFlagsAreAppendedBehindWhatTheArrayHeld) {
  SeedVersions();
  CArray<device_info, device_info&> devices;
  device_info stale = DistinctRecord(L"stale", L"stale", eMS);
  devices.Add(stale);
  CWordArray flags;
  // Old elements show the difference between the arrays: the devices are replaced, the flags are
  // added at the end. With 2 flags there before, devices[0] goes with flags[2] and devices[1] with
  // flags[3].
  flags.Add(7);
  flags.Add(9);
  ASSERT_EQ(GetOutOfDateDevicesInfo(devices, flags), 2);
  EXPECT_EQ(NamesOf(devices), (Names{L"V", L"Y"}));
  EXPECT_EQ(devices[0].orva_version, L"1.0");
  EXPECT_EQ(devices[1].orva_version, L"1.5");
  ASSERT_EQ(flags.GetSize(), 4);
  EXPECT_EQ(flags[0], 7);
  EXPECT_EQ(flags[1], 9);
  EXPECT_EQ(flags[2], 1);  // V is configured
  EXPECT_EQ(flags[3], 0);  // Y is not
}

TEST_F(DeviceListsTest, AutosamplerKeyOnlyForExactlyOneMatchingAutosampler) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::wstring, std::wstring>> autosamplers;  // name, OrvaVersion
    int result;
    std::wstring named;  // the key the caller's object names afterwards
  };
  // The key opened before the call; where the result is 0, the caller's object must still name it.
  const std::wstring untouched = Product(L"Global");
  const std::vector<Case> cases = {
      {"none", {}, 0, untouched},
      {"one", {{L"Sampler", L"2.0a"}}, 1, Product(L"Devices\\Sampler")},
      {"one without OrvaVersion", {{L"Sampler", L""}}, 1, Product(L"Devices\\Sampler")},
      {"two", {{L"Sampler", L"2.0a"}, {L"Second", L"2.0a"}}, 0, untouched},
      {"one out of date", {{L"Sampler", L"1.5"}}, 0, untouched},
      {"one matching, one out of date",
       {{L"Sampler", L"2.0a"}, {L"Old", L"1.5"}},
       1,
       Product(L"Devices\\Sampler")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int result = RunInFreshStore([&] {
      SetSystemVersion(L"2.0a");
      SeedDevice(L"Pump", {{L"Device Type", L"1"}});
      SeedConfigEntry(L"Pump");
      // An autosampler that is installed but not configured; if it counted, the case "one" would
      // find two and give 0.
      SeedDevice(L"Unconfigured", {{L"Device Type", L"3"}});
      for (const auto& [name, version] : c.autosamplers) {
        Values values = {{L"Device Type", L"3"}};
        // An empty version in a case stands for a record with no OrvaVersion, so the value is left
        // out.
        if (!version.empty()) values.emplace_back(L"OrvaVersion", version);
        SeedDevice(name, values);
        SeedConfigEntry(name);
      }
      NamedKey key(HKEY_LOCAL_MACHINE, L"Global", 0, 0);
      if (!key.IsValid()) return 1;
      if (GetCurrentAutosamplerKey(key) != c.result) return 2;
      if (key.name() != c.named) return 3;
      // The codes 1 to 4 tell which check failed. The key has to stay valid either way, replaced
      // or not.
      return key.IsValid() == 1 ? 0 : 4;
    });
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
}  // namespace orvanta::testing
