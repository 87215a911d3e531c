// The device functions for a process that may read but not write the machine root, and after a
// host moved the top registry key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "orvanta/devices.h"
#include "tests/devices/device_test.h"
#include "tests/support/child_process.h"

namespace orvanta::testing {
namespace {

using Names = std::vector<std::wstring>;

class DeviceAccessTest : public DeviceTest {};

TEST_F(DeviceAccessTest, ReadOnlyMachineRootGivesEmptyListsAndChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  SetSystemVersion(L"2.0a");
  SeedDevice(L"Configured", {{L"UI", L"c"}, {L"Device Type", L"3"}});
  SeedDevice(L"Installed", {{L"UI", L"i"}, {L"Device Type", L"1"}});
  SeedConfigEntry(L"Configured");
  Snapshot before = MachineSnapshot();

  int result = RunInChild([] {
    if (!DropRoot()) return 10;
    CArray<device_info, device_info&> devices;
    CWordArray flags;
    CStringArray names;
    // The names are listed through a key opened for reading and writing, which is refused.
    if (GetAvailableDevicesInfo(devices, 1) != 0 || devices.GetSize() != 0) return 11;
    if (GetConfiguredDevicesInfo(devices, 1) != 0 || devices.GetSize() != 0) return 12;
    if (GetOutOfDateDevicesInfo(devices, flags) != 0 || flags.GetSize() != 0) return 13;
    if (GetConfiguredDevicesOfType(eAll, names, 1) != 0 || names.GetSize() != 0) return 14;
    NamedKey key;
    if (GetCurrentAutosamplerKey(key) != 0) return 15;
    // Single records are read through key objects opened for reading.
    device_info record;
    record.name = L"Installed";
    if (GetDeviceInfo(record) != 1 || record.ui != L"i" || record.device_type != eLC) return 16;
    // Every write is refused; the deletions still report that their parent keys exist.
    CString configured = L"Configured";
    CString installed = L"Installed";
    if (RemoveDeviceFromCurrentConfig(configured) != 1) return 17;
    if (DeleteDeviceInfo(installed) != 1) return 18;
    if (AddDeviceToCurrentConfig(configured) != 1) return 19;
    if (AddDeviceToCurrentConfig(installed) != 0) return 20;
    device_info existing = DistinctRecord(L"Installed", L"new", eGC);
    if (AddOrReplaceDeviceInfo(existing) != 1) return 21;
    device_info fresh = DistinctRecord(L"Fresh", L"new", eGC);
    if (AddOrReplaceDeviceInfo(fresh) != 0) return 22;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(MachineSnapshot(), before);
}

TEST_F(DeviceAccessTest, ListsEnumerateTheFixedTreeAndReadRecordsUnderTheMovedTopKey) {
  // The default tree has the names A and B, the moved tree records for B and C.
  SeedDevice(L"A", {{L"UI", L"default A"}});
  SeedDevice(L"B", {{L"UI", L"default B"}});
  SeedConfigEntry(L"A");
  SeedConfigEntry(L"B");
  const std::wstring moved = L"Software\\Elsewhere\\";
  for (const wchar_t* name : {L"B", L"C"}) {
    ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, (moved + L"Devices\\" + name).c_str(), L"UI",
                        std::wstring(L"moved ") + name),
              ERROR_SUCCESS);
    SeedKey(moved + L"CurrentConfig\\" + name);
  }
  SetTopRegistryKey(moved.c_str());

  CArray<device_info, device_info&> devices;
  ASSERT_EQ(GetAvailableDevicesInfo(devices, 0), 1);
  EXPECT_EQ(devices[0].name, L"B");
  EXPECT_EQ(devices[0].ui, L"moved B");
  ASSERT_EQ(GetConfiguredDevicesInfo(devices, 0), 1);
  EXPECT_EQ(devices[0].ui, L"moved B");

  // Single records follow the top registry key alone.
  device_info c;
  c.name = L"C";
  ASSERT_EQ(GetDeviceInfo(c), 1);
  EXPECT_EQ(c.ui, L"moved C");
  device_info a;
  a.name = L"A";
  EXPECT_EQ(GetDeviceInfo(a), 0);
}

}  // namespace
}  // namespace orvanta::testing
