// The named settings as the table that their functions are built from describes them
// (settings/setting_table.h), each read with the getter's own code and none of its side effects.
#include <string>
#include <vector>

#include "admin/admin.h"
#include "settings/setting_table.h"

namespace orvanta::admin {

std::vector<SettingShown> ShowSettings() {
  std::vector<SettingShown> shown;
  for (const settings::Setting& setting : settings::AllSettings()) {
    settings::SettingView view = settings::PeekSetting(setting);
    SettingShown row;
    row.function = setting.function;
    if (view.has_value) row.value = std::wstring(view.value.GetString());
    row.stored = view.stored;
    row.key = settings::SettingKeyPath(setting).GetString();
    if (setting.value != nullptr) row.value_name = std::wstring(setting.value);
    shown.push_back(std::move(row));
  }
  return shown;
}

}  // namespace orvanta::admin
