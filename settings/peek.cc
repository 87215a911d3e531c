// Reading a setting as its getter would, through the getter's own code with no side effects.
#include "orvanta/regkey.h"
#include "registry/number_text.h"
#include "settings/patterns.h"
#include "settings/setting_table.h"

namespace orvanta::settings {
namespace {

CString NumberText(int value) { return registry::FormatInt(value).c_str(); }
CString NumberText(double value) { return registry::FormatDouble(value).c_str(); }

// The getter's output as text, and where it came from.
Source GetterText(const Setting& setting, CString& text) {
  constexpr SideEffects kReportOnly = SideEffects::kReportOnly;
  Source source = Source::kNone;
  switch (setting.form) {
    case Form::kText:
    case Form::kPlatformText:
      // The report application's row stands for the program path that its getter hands out.
      if (setting.id == SettingId::kTabulexExecutable) {
        GetProgramPathName(text, kReportOnly, &source);
      } else {
        GetSetting(setting, text, kReportOnly, &source);
      }
      return source;
    case Form::kDouble: {
      double number = 0;
      GetSetting(setting, number, kReportOnly, &source);
      text = NumberText(number);
      return source;
    }
    case Form::kUnitText: {
      int unit = 0;
      GetSetting(setting, unit, kReportOnly, &source);
      text = UnitText(unit);
      return source;
    }
    case Form::kKeyPresence: {
      int present = KeyPresent(setting);
      text = NumberText(present);
      return present ? Source::kStore : Source::kDefault;
    }
    default: {
      int number = 0;
      GetSetting(setting, number, kReportOnly, &source);
      text = NumberText(number);
      return source;
    }
  }
}

}  // namespace

SettingView PeekSetting(const Setting& setting) {
  SettingView view;
  Source source = GetterText(setting, view.value);
  view.has_value = source != Source::kNone;
  view.stored = source == Source::kStore;
  if (!view.has_value) view.value = CString();
  return view;
}

CString SettingKeyPath(const Setting& setting) {
  CString path = setting.root == Root::kMachine ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\";
  if (!setting.absolute) path += GetTopRegistryKey();
  path += setting.key;
  return path;
}

}  // namespace orvanta::settings
