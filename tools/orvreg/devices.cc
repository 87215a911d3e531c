// orvreg devices [--configured|--available|--out-of-date] [--all-versions] [--json]: the device
// lists as the library's own list functions give them.
#include "orvanta/devices.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry_changes.h"
#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/json.h"
#include "tools/orvreg/store_error.h"
#include "tools/orvreg/table.h"

namespace orvreg {
namespace {

constexpr const char* kName = "devices";

std::string Utf8(const CString& text) { return orvanta::text::ToUtf8(text.GetString()); }

// The result is converted while `text`, which the call was given to work with, still exists.
std::string TypeText(eDeviceTypes type) {
  CString text;
  return Utf8(TranslateDeviceTypeToString(type, text));
}

// `configured` is a ready JSON literal, "true" or "false", and goes in without quotes; null leaves
// the member out. The device type is written twice, as its number and as text.
std::string JsonDevice(const device_info& d, const char* configured) {
  // The entries refer to the fields of `d` without copying them, so the table is good only while
  // `d` exists. Its order is the order of the members in the output.
  const struct {
    const char* name;
    const CString& text;
  } texts[] = {{"ui", d.ui},
               {"cfg_ui", d.cfg_ui},
               {"status", d.status},
               {"vir_dev", d.vir_dev},
               {"description", d.description},
               {"req_dev", d.req_dev},
               {"hlp_fname", d.hlp_fname},
               {"hlp_flbl", d.hlp_flbl},
               {"tune_hlp_fname", d.tune_hlp_fname},
               {"tune_hlp_flbl", d.tune_hlp_flbl},
               {"direct_control_ocx", d.direct_control_ocx},
               {"version", d.version},
               {"orva_version", d.orva_version},
               {"app_id", d.app_id},
               {"server_name", d.server_name},
               {"server_short_name", d.server_short_name}};
  std::string out = "{\"name\": " + JsonString(Utf8(d.name)) +
                    ", \"device_type\": " + std::to_string(static_cast<int>(d.device_type)) +
                    ", \"type_text\": " + JsonString(TypeText(d.device_type));
  if (configured != nullptr) out += std::string(", \"configured\": ") + configured;
  // Each member can bring its own leading comma because the name and the type always come before
  // it.
  for (const auto& text : texts)
    out += ", \"" + std::string(text.name) + "\": " + JsonString(Utf8(text.text));
  return out + "}";
}

}  // namespace

int RunDevices(const Args& args) {
  int chosen = args.Has("--configured") + args.Has("--available") + args.Has("--out-of-date");
  if (chosen > 1) {
    return Fail(kName, kUsage, "choose one of --configured, --available and --out-of-date");
  }
  bool out_of_date = args.Has("--out-of-date");
  if (out_of_date && args.Has("--all-versions")) {
    return Fail(kName, kUsage, "--all-versions goes with --configured or --available");
  }
  int all_versions = args.Has("--all-versions") ? 1 : 0;
  // The list functions enumerate with write access to the machine root: for a process refused
  // it they are empty whatever the hive holds, so that is said instead of "(no devices)".
  if (LONG status = orvanta::platform::CheckWritable(HKEY_LOCAL_MACHINE)) {
    const char* what = status == ERROR_ACCESS_DENIED
                           ? "the device lists need write access to HKEY_LOCAL_MACHINE: "
                           : "HKEY_LOCAL_MACHINE cannot be read: ";
    return Fail(kName, kFailed, what + StatusText(HKEY_LOCAL_MACHINE, status));
  }
  CArray<device_info, device_info&> devices;
  CWordArray configured;
  if (out_of_date) {
    GetOutOfDateDevicesInfo(devices, configured);
  } else if (args.Has("--configured")) {
    GetConfiguredDevicesInfo(devices, all_versions);
  } else {
    GetAvailableDevicesInfo(devices, all_versions);
  }
  if (args.Has("--json")) {
    std::string out = "{\"devices\": [";
    for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
      const char* flag = !out_of_date ? nullptr : configured[i] != 0 ? "true" : "false";
      out += (i ? ",\n  " : "\n  ") + JsonDevice(devices[i], flag);
    }
    std::printf("%s\n]}\n", out.c_str());
    return kOk;
  }
  std::vector<Row> rows;
  for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
    const device_info& d = devices[i];
    Row row{Utf8(d.name), TypeText(d.device_type), Utf8(d.version), Utf8(d.orva_version)};
    if (out_of_date) row.push_back(configured[i] != 0 ? "yes" : "no");
    row.push_back(Utf8(d.description));
    rows.push_back(std::move(row));
  }
  Row header{"NAME", "TYPE", "VERSION", "ORVANTA VERSION"};
  if (out_of_date) header.push_back("CONFIGURED");
  header.push_back("DESCRIPTION");
  if (rows.empty()) {
    std::printf("(no devices)\n");
  } else {
    PrintTable(header, rows);
  }
  return kOk;
}

}  // namespace orvreg
