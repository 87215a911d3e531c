// A call that writes a device record commits once, and a reader in another process never sees
// part of a record that is being rewritten.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "orvanta/devices.h"
#include "tests/devices/device_test.h"
#include "tests/support/child_process.h"
#include "tests/support/commit_count.h"

namespace orvanta::testing {
namespace {

class RecordCommitsTest : public DeviceTest {};

bool SameRecord(const device_info& a, const device_info& b) {
  for (const TextMember& text : kTextMembers) {
    if (a.*text.member != b.*text.member) return false;
  }
  return a.device_type == b.device_type;
}

// A record with all seventeen values and a "CurrentConfig" entry.
void SeedConfiguredDevice(const wchar_t* name) {
  device_info record = DistinctRecord(name, L"seeded", eMS);
  ASSERT_EQ(AddOrReplaceDeviceInfo(record), 1);
  CString entry = name;
  ASSERT_EQ(AddDeviceToCurrentConfig(entry), 1);
}

TEST_F(RecordCommitsTest, EachCallThatWritesARecordCommitsOnce) {
  struct Case {
    const char* what;
    std::function<int()> call;
    bool seeded = true;  // two configured devices, "Pump" and "Sampler", stored before the call
  };
  const std::vector<Case> cases = {
      {"a new device",
       [] {
         device_info record = DistinctRecord(L"Fresh", L"a", eLC);
         return AddOrReplaceDeviceInfo(record);
       }},
      {"a device replaced",
       [] {
         device_info record = DistinctRecord(L"Pump", L"b", eGC);
         return AddOrReplaceDeviceInfo(record);
       }},
      {"a device removed from the configuration",
       [] {
         CString name = L"Pump";
         return RemoveDeviceFromCurrentConfig(name);
       }},
      {"a configured device deleted",
       [] {
         CString name = L"Sampler";
         return DeleteDeviceInfo(name);
       }},
      {"a device deleted before any other was made (\"Devices\" made)",
       [] {
         CString name = L"Absent";
         return DeleteDeviceInfo(name);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = RunInFreshStore([&] {
      SetSystemVersion(L"1.0");  // the hive exists before the count starts
      if (c.seeded) {
        SeedConfiguredDevice(L"Pump");
        SeedConfiguredDevice(L"Sampler");
      }
      CommitCount commits(HKEY_LOCAL_MACHINE);
      if (c.call() != 1) return 1;
      return commits.made() == 1 ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
  }
}

TEST_F(RecordCommitsTest, AReaderInAnotherProcessSeesOneWholeVersionOfTheRecord) {
  const device_info versions[] = {DistinctRecord(L"Pump", L"a", eLC),
                                  DistinctRecord(L"Pump", L"b", eGC)};
  device_info last = DistinctRecord(L"Pump", L"last", eAS);
  device_info first = versions[0];
  ASSERT_EQ(AddOrReplaceDeviceInfo(first), 1);

  int started[2];
  ASSERT_EQ(pipe(started), 0);
  // The child reads the record, alone and in the list, until it sees the last version; each
  // read must be one of the versions whole.
  pid_t child = StartChild([&] {
    close(started[0]);
    constexpr int kMostReads = 200000;
    int switches = 0;
    CString seen;
    for (int i = 0; i < kMostReads; ++i) {
      if (i == 1 && write(started[1], "r", 1) != 1) return 10;
      device_info read;
      read.name = L"Pump";
      if (GetDeviceInfo(read) != 1) return 11;
      CArray<device_info, device_info&> listed;
      if (GetAvailableDevicesInfo(listed, 1) != 1) return 12;
      for (const device_info* record : {&read, &listed[0]}) {
        if (SameRecord(*record, last)) return switches > 0 ? 0 : 13;
        if (!SameRecord(*record, versions[0]) && !SameRecord(*record, versions[1])) return 14;
      }
      if (read.ui != seen) ++switches;
      seen = read.ui;
    }
    return 15;
  });
  close(started[1]);
  char byte = 0;
  ASSERT_EQ(read(started[0], &byte, 1), 1);
  close(started[0]);
  constexpr int kRewrites = 100;
  for (int i = 1; i <= kRewrites; ++i) {
    device_info record = versions[i % 2];
    ASSERT_EQ(AddOrReplaceDeviceInfo(record), 1);
  }
  ASSERT_EQ(AddOrReplaceDeviceInfo(last), 1);
  // 14: a read saw part of a record; 13: it saw no rewrite at all; 15: never the last version.
  EXPECT_EQ(WaitForChild(child), 0);
}

}  // namespace
}  // namespace orvanta::testing
