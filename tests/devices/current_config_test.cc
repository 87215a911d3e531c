// The current configuration: adding, removing and deleting devices, and the names refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orvanta/devices.h"
#include "tests/devices/device_test.h"

namespace orvanta::testing {
namespace {

using Names = std::vector<std::wstring>;

class CurrentConfigTest : public DeviceTest {};

TEST_F(CurrentConfigTest, AddMakesAnEmptyEntryForAnInstalledDeviceOnce) {
  SeedDevice(L"Pump", {{L"Device Type", L"1"}, {L"OrvaVersion", L"0.9"}});
  CString name = L"Pump";
  // The record's version is not looked at.
  ASSERT_EQ(AddDeviceToCurrentConfig(name), 1);
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"CurrentConfig")), Names{L"Pump"});
  // The entry is a bare key: the device's values stay in its record under Devices, and
  // CurrentConfig only names it.
  EXPECT_EQ(StoredValueNames(HKEY_LOCAL_MACHINE, ConfigPath(L"Pump")), Names{});
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, ConfigPath(L"Pump")), Names{});

  Snapshot before = MachineSnapshot();
  // Adding again also gives 1, so the result means that the entry is there, not that it was made
  // by this call.
  EXPECT_EQ(AddDeviceToCurrentConfig(name), 1);
  EXPECT_EQ(MachineSnapshot(), before);
}

TEST_F(CurrentConfigTest, AddOfADeviceWithoutARecordMakesNothing) {
  // Another device's record is there, so the 0 comes from the missing record and not from a
  // missing Devices key.
  SeedDevice(L"Pump", {});
  Snapshot before = MachineSnapshot();
  CString name = L"Detector";
  EXPECT_EQ(AddDeviceToCurrentConfig(name), 0);
  EXPECT_EQ(MachineSnapshot(), before);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"CurrentConfig")));
}

TEST_F(CurrentConfigTest, RemoveTakesTheEntryAwayWheneverCurrentConfigExists) {
  // Every case expects 1: as long as CurrentConfig exists, an absent entry is no failure.
  struct Case {
    const char* label;
    std::vector<std::wstring> configured;
    int result;
    Names left;
  };
  const std::vector<Case> cases = {
      {"configured", {L"Pump", L"Oven"}, 1, {L"Oven"}},
      {"not configured", {L"Oven"}, 1, {L"Oven"}},
      {"empty configuration", {}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(RunInFreshStore([&] {
                // Made outright because the case with no entries would otherwise have no
                // CurrentConfig, for which the result is 0.
                SeedKey(Product(L"CurrentConfig"));
                SeedDevice(L"Pump", {{L"UI", L"kept"}});
                for (const std::wstring& name : c.configured) SeedConfigEntry(name);
                CString name = L"Pump";
                if (RemoveDeviceFromCurrentConfig(name) != c.result) return 1;
                EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"CurrentConfig")), c.left);
                // Leaving the configuration must not touch the device's own record.
                EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Pump"), L"UI"), L"kept");
                return 0;
              }),
              0);
  }
}

TEST_F(CurrentConfigTest, RemoveWithoutCurrentConfigGivesZeroAndMakesNothing) {
  SeedDevice(L"Pump", {});
  Snapshot before = MachineSnapshot();
  CString name = L"Pump";
  EXPECT_EQ(RemoveDeviceFromCurrentConfig(name), 0);
  EXPECT_EQ(MachineSnapshot(), before);
}

TEST_F(CurrentConfigTest, DeleteRemovesTheEntryAndTheDeviceKeyWithAllItHolds) {
  device_info record = DistinctRecord(L"Pump", L"p", eLC);
  ASSERT_EQ(AddOrReplaceDeviceInfo(record), 1);
  // Two levels of keys below the device: a key that has subkeys cannot be deleted by RegDeleteKey
  // alone, so the deletion has to go all the way down.
  SeedKey(DevicePath(L"Pump\\Channels\\A"));
  SeedDevice(L"Oven", {{L"UI", L"oven"}});
  SeedConfigEntry(L"Pump");
  SeedConfigEntry(L"Oven");

  CString name = L"pump";  // names are case-insensitive
  EXPECT_EQ(DeleteDeviceInfo(name), 1);
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"Devices")), Names{L"Oven"});
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"CurrentConfig")), Names{L"Oven"});
  EXPECT_EQ(StoredText(HKEY_LOCAL_MACHINE, DevicePath(L"Oven"), L"UI"), L"oven");
}

TEST_F(CurrentConfigTest, DeleteOfADeviceWithoutARecordSucceedsAndLeavesAnEmptyDevicesKey) {
  CString name = L"Ghost";
  EXPECT_EQ(DeleteDeviceInfo(name), 1);
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"Devices")), Names{});
  EXPECT_EQ(StoredValueNames(HKEY_LOCAL_MACHINE, Product(L"Devices")), Names{});
  // Only the Devices key may appear; a missing CurrentConfig is not made by a deletion.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Product(L"CurrentConfig")));
}

TEST_F(CurrentConfigTest, NamesThatAreNotOneKeyNameAreRefusedAndChangeNothing) {
  // A device "A" that each bad name would reach: through the parent key itself, a key below
  // it, or the part of the name before a zero character.
  device_info a = DistinctRecord(L"A", L"a", eAS);
  ASSERT_EQ(AddOrReplaceDeviceInfo(a), 1);
  // With real keys at A\B in both trees, a function that took the backslash as a path would find
  // or change something; without them it could give 0 just because nothing is there.
  SeedKey(DevicePath(L"A\\B"));
  SeedConfigEntry(L"A");
  SeedConfigEntry(L"A\\B");

  struct Case {
    const char* label;
    CString name;
  };
  // The zero character needs the constructor with a length, since a plain literal would end after
  // A. 256 is one more than the longest key name, which the last test accepts at 255.
  const std::vector<Case> cases = {
      {"empty", CString()},
      {"a backslash", L"A\\B"},
      {"a lone backslash", L"\\"},
      {"a trailing backslash", L"A\\"},
      {"a zero character", CString(L"A\0B", 3)},
      {"256 characters", CString(std::wstring(256, L'n').c_str())},
  };
  // Gives the five functions one shape; the two that take a whole record get it built around the
  // name.
  struct Function {
    const char* label;
    std::function<int(CString&)> call;
  };
  const std::vector<Function> functions = {
      {"AddOrReplaceDeviceInfo",
       [](CString& name) {
         // The name goes in by assigning the CString, which keeps its full length; read as plain
         // text it would end at a zero character.
         device_info record = DistinctRecord(L"", L"new", eMS);
         record.name = name;
         return AddOrReplaceDeviceInfo(record);
       }},
      {"GetDeviceInfo",
       [](CString& name) {
         device_info record = DistinctRecord(L"", L"caller", eMS);
         record.name = name;
         // A copy from before the call, since a refused read must leave the caller's texts as they
         // were, and the type at eMS.
         device_info before = record;
         int result = GetDeviceInfo(record);
         for (const TextMember& text : kTextMembers) {
           EXPECT_EQ(record.*text.member, before.*text.member) << text.value_name;
         }
         EXPECT_EQ(record.device_type, eMS);
         return result;
       }},
      {"AddDeviceToCurrentConfig", AddDeviceToCurrentConfig},
      {"RemoveDeviceFromCurrentConfig", RemoveDeviceFromCurrentConfig},
      {"DeleteDeviceInfo", DeleteDeviceInfo},
  };
  Snapshot before = MachineSnapshot();
  for (const Function& function : functions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(function.label) + ", " + c.label);
      CString name = c.name;
      EXPECT_EQ(function.call(name), 0);
      EXPECT_EQ(MachineSnapshot(), before);
    }
  }
}

TEST_F(CurrentConfigTest, NamesOfTheLongestKeyNameAreAccepted) {
  CString name = std::wstring(255, L'n').c_str();
  device_info record = DistinctRecord(name.GetString(), L"long", eOther);
  ASSERT_EQ(AddOrReplaceDeviceInfo(record), 1);
  EXPECT_EQ(AddDeviceToCurrentConfig(name), 1);
  CArray<device_info, device_info&> devices;
  // The flag 1 lists devices of any version, so the record's own OrvaVersion does not matter here.
  ASSERT_EQ(GetConfiguredDevicesInfo(devices, 1), 1);
  EXPECT_EQ(devices[0].name, name);
  EXPECT_EQ(DeleteDeviceInfo(name), 1);
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"Devices")), Names{});
  EXPECT_EQ(StoredSubKeys(HKEY_LOCAL_MACHINE, Product(L"CurrentConfig")), Names{});
}

}  // namespace
}  // namespace orvanta::testing
