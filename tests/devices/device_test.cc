/*
 * Seeds device keys and configuration entries straight into the registry store, builds records
 * whose texts all differ, and runs a test body in a process with a store of its own. The path
 * helpers feed the seeding helpers, which create the key before they write values below it.
 * Seeding changes the store of the calling process, so a body passed to RunInFreshStore has to do
 * its own seeding.
 */
#include "tests/devices/device_test.h"

#if defined(_WIN32)
#include "tests/support/new_process.h"
#else
#include <stdlib.h>
#include <sys/stat.h>

#include "tests/support/child_process.h"
#endif

namespace orvanta::testing {

const std::vector<TextMember> kTextMembers = {
    {L"UI", &device_info::ui},
    {L"CFGUI", &device_info::cfg_ui},
    {L"Status", &device_info::status},
    {L"VirDev", &device_info::vir_dev},
    {L"Description", &device_info::description},
    {L"ReqDev", &device_info::req_dev},
    {L"HlpFName", &device_info::hlp_fname},
    {L"HlpFLbl", &device_info::hlp_flbl},
    {L"TuneHlpFName", &device_info::tune_hlp_fname},
    {L"TuneHlpFLbl", &device_info::tune_hlp_flbl},
    {L"DirectControlOCX", &device_info::direct_control_ocx},
    {L"Version", &device_info::version},
    {L"OrvaVersion", &device_info::orva_version},
    {L"AppID", &device_info::app_id},
    {L"ServerName", &device_info::server_name},
    {L"ServerShortName", &device_info::server_short_name},
};

device_info DistinctRecord(const std::wstring& name, const std::wstring& tag, eDeviceTypes type) {
  device_info record;
  record.name = name.c_str();
  for (const TextMember& text : kTextMembers) {
    // The value name makes each text unique: with tag "old", the UI member becomes "old UI" and
    // Status becomes "old Status", so two swapped members show up in a comparison.
    record.*text.member = (tag + L" " + text.value_name).c_str();
  }
  record.device_type = type;
  return record;
}

std::wstring DeviceTest::DevicePath(const std::wstring& name) {
  return Product(L"Devices\\" + name);
}

std::wstring DeviceTest::ConfigPath(const std::wstring& name) {
  return Product(L"CurrentConfig\\" + name);
}

void DeviceTest::SetSystemVersion(const std::wstring& version) {
  ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, Product(L"Global").c_str(), L"Version", version),
            ERROR_SUCCESS);
}

void DeviceTest::SeedDevice(const std::wstring& name, const Values& values) {
  // Creating the key first means that an empty `values` still leaves a key behind.
  SeedKey(DevicePath(name));
  for (const auto& [value, text] : values) {
    ASSERT_EQ(WriteText(HKEY_LOCAL_MACHINE, DevicePath(name).c_str(), value.c_str(), text),
              ERROR_SUCCESS);
  }
}

void DeviceTest::SeedConfigEntry(const std::wstring& name) { SeedKey(ConfigPath(name)); }

void DeviceTest::SeedKey(const std::wstring& path) {
  HKEY key = nullptr;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, path.c_str(), &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

int DeviceTest::RunInFreshStore(const std::function<int()>& body) {
  // Assertion failures are recorded in the child's memory, so the exit code has to carry them. A
  // body returning 0 after a failed assertion yields 100, while a body returning 3 keeps its 3.
  auto checked = [&body] {
    int result = body();
    return result == 0 && ::testing::Test::HasFailure() ? 100 : result;
  };
#if defined(_WIN32)
  // The new process has scratch keys of its own.
  return RunInNewProcess(checked);
#else
  // Counted in the parent, because an increment made in a forked child would be lost: the first
  // call uses "case-1", the second "case-2".
  std::string folder = store_folder() + "/case-" + std::to_string(++fresh_stores_);
  return RunInChild([&] {
    // mkdir also fails when the folder already exists; 101 tells that apart from a failed
    // assertion.
    if (mkdir(folder.c_str(), 0700) != 0) return 101;
    setenv("ORVANTA_REGISTRY", folder.c_str(), 1);
    return checked();
  });
#endif
}

std::vector<std::wstring> NamesOf(const CArray<device_info, device_info&>& devices) {
  std::vector<std::wstring> names;
  for (INT_PTR i = 0; i < devices.GetSize(); ++i) names.emplace_back(devices[i].name.GetString());
  return names;
}

}  // namespace orvanta::testing
