// Shared pieces of the device tests: a fixture over a fresh store, seeding device keys straight
// into the store (not through the code under test), a snapshot of the machine root to prove that
// nothing changed, and the record's members by their value names.
#ifndef ORVANTA_TESTS_DEVICES_DEVICE_TEST_H_
#define ORVANTA_TESTS_DEVICES_DEVICE_TEST_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "orvanta/devices.h"
#include "tests/registry/key_test.h"

namespace orvanta::testing {

// The text members of device_info and the value names they are stored under, as the record's
// table lists them (every member but `name` and `device_type`).
struct TextMember {
  const wchar_t* value_name;
  CString device_info::*member;
};
extern const std::vector<TextMember> kTextMembers;

// Values of a device key, by name.
using Values = std::vector<std::pair<std::wstring, std::wstring>>;

// A record with a distinct text in every member, derived from `tag`, and the given type.
device_info DistinctRecord(const std::wstring& name, const std::wstring& tag, eDeviceTypes type);

// Makes the test's store, and checks that no handle is left open at the end.
class DeviceTest : public KeyTest {
 protected:
  // "Software\Kelvane\Orvanta\Devices\<name>" and the same for "CurrentConfig".
  static std::wstring DevicePath(const std::wstring& name);
  static std::wstring ConfigPath(const std::wstring& name);

  // The data system version: "Version" of "Global" in the machine root. Set it before the first
  // call that reads it; it is cached for the process.
  static void SetSystemVersion(const std::wstring& version);

  // A device key holding exactly `values` (as REG_SZ), made straight in the store.
  static void SeedDevice(const std::wstring& name, const Values& values);
  // An empty "CurrentConfig" entry.
  static void SeedConfigEntry(const std::wstring& name);
  // An empty key at a path below the machine root.
  static void SeedKey(const std::wstring& path);

  static Snapshot MachineSnapshot() { return TakeSnapshot(HKEY_LOCAL_MACHINE, L""); }

  // Runs `body` in a child process over a store of its own, so that cases do not see each other's
  // keys nor the version that an earlier case cached: on Linux a forked child with a new folder
  // inside the test's (the test process must not have used the store yet), on Windows a new
  // process of the test program with scratch keys of its own (see new_process.h). Returns the
  // child's result, or 100 when a test assertion failed in it.
  int RunInFreshStore(const std::function<int()>& body);

#if !defined(_WIN32)
 private:
  int fresh_stores_ = 0;
#endif
};

// The names of a device array, in order.
std::vector<std::wstring> NamesOf(const CArray<device_info, device_info&>& devices);

// A key object that shows which key it names, for checking what a function made of the caller's.
class NamedKey : public CKRegKey {
 public:
  using CKRegKey::CKRegKey;
  std::wstring name() const { return name_.GetString(); }
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_DEVICES_DEVICE_TEST_H_
