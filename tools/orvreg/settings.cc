// orvreg settings [--json]: every named setting with its effective value, read through the same
// table that the settings functions are built from, without their side effects (no default is
// written back, no key created).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "settings/setting_table.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/json.h"
#include "tools/orvreg/table.h"

namespace orvreg {
namespace {

using orvanta::settings::Setting;
using orvanta::settings::SettingView;

std::string Utf8(const wchar_t* text) {
  return orvanta::text::ToUtf8(text != nullptr ? text : L"");
}

const char* Source(const SettingView& view) {
  return !view.has_value ? "none" : view.stored ? "stored" : "default";
}

}  // namespace

int RunSettings(const Args& args) {
  bool json = args.Has("--json");
  std::vector<Row> rows;
  std::string out = "{\"settings\": [";
  bool first = true;
  for (const Setting& setting : orvanta::settings::AllSettings()) {
    SettingView view = orvanta::settings::PeekSetting(setting);
    std::string key = Utf8(orvanta::settings::SettingKeyPath(setting).GetString());
    if (json) {
      out +=
          std::string(first ? "\n  " : ",\n  ") + "{\"function\": " + JsonString(setting.function) +
          ", \"value\": " + (view.has_value ? JsonString(Utf8(view.value.GetString())) : "null") +
          ", \"source\": " + JsonString(Source(view)) + ", \"key\": " + JsonString(key) +
          ", \"value_name\": " +
          (setting.value != nullptr ? JsonString(Utf8(setting.value)) : "null") + "}";
    } else {
      rows.push_back({setting.function, view.has_value ? Utf8(view.value.GetString()) : "-",
                      Source(view),
                      key + (setting.value != nullptr ? " : " + Utf8(setting.value) : "")});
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
