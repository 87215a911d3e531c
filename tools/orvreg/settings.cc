// orvreg settings [--json]: every named setting with its effective value, read through the same
// table that the settings functions are built from, without their side effects (no default is
// written back, no key created): admin/admin.h.
#include <cstdio>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/json.h"
#include "tools/orvreg/table.h"

namespace orvreg {
namespace {

using orvanta::admin::SettingShown;
using orvanta::text::ToUtf8;

const char* Source(const SettingShown& setting) {
  return !setting.value ? "none" : setting.stored ? "stored" : "default";
}

}  // namespace

int RunSettings(const Args& args) {
  bool json = args.Has("--json");
  std::vector<Row> rows;
  std::string out = "{\"settings\": [";
  bool first = true;
  for (const SettingShown& setting : orvanta::admin::ShowSettings()) {
    std::string key = ToUtf8(setting.key);
    if (json) {
      out += std::string(first ? "\n  " : ",\n  ") +
             "{\"function\": " + JsonString(setting.function) +
             ", \"value\": " + (setting.value ? JsonString(ToUtf8(*setting.value)) : "null") +
             ", \"source\": " + JsonString(Source(setting)) + ", \"key\": " + JsonString(key) +
             ", \"value_name\": " +
             (setting.value_name ? JsonString(ToUtf8(*setting.value_name)) : "null") + "}";
    } else {
      rows.push_back({setting.function, setting.value ? ToUtf8(*setting.value) : "-",
                      Source(setting),
                      key + (setting.value_name ? " : " + ToUtf8(*setting.value_name) : "")});
    }
    first = false;
  }
  if (json) {
    std::printf("%s\n]}\n", out.c_str());
  } else {
    PrintTable({"SETTING", "VALUE", "FROM", "WHERE (KEY : VALUE NAME)"}, rows);
  }
  return kOk;
}

}  // namespace orvreg
