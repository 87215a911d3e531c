// Reading a setting as its getter would, without any of the getters' side effects.
#include "orvanta/regkey.h"
#include "registry/number_text.h"
#include "settings/patterns.h"
#include "settings/setting_table.h"

namespace orvanta::settings {
namespace {

CString NumberText(int value) { return registry::FormatInt(value).c_str(); }
CString NumberText(double value) { return registry::FormatDouble(value).c_str(); }

// The row's default as its getter would hand it out; false where the getter has none.
bool DefaultValue(const Setting& setting, CString& value) {
  if (setting.missing == OnMissing::kNoValue) return false;
  switch (setting.form) {
    case Form::kDouble:
      value = NumberText(setting.double_default);
      return true;
    case Form::kUnitText:
      value = UnitText(setting.int_default);
      return true;
    case Form::kText:
    case Form::kPlatformText:
      break;
    default:
      value = NumberText(setting.int_default);
      return true;
  }
  switch (setting.default_from) {
    case DefaultFrom::kLiteral:
      value = setting.text_default != nullptr ? setting.text_default : L"";
      return true;
    case DefaultFrom::kProductPath: {
      SettingView product = PeekSetting(Row(SettingId::kOrvantaPath));
      if (!product.has_value) return false;
      value = product.value + setting.text_default;
      return true;
    }
    case DefaultFrom::kVersion:
      value = PeekSetting(Row(SettingId::kVersion)).value;
      return true;
  }
  return false;
}

// The stored value as its getter would read it. Reads never create a key, whatever the row's
// getter does.
bool StoredValue(const Setting& setting, CString& value) {
  Setting reading = setting;
  reading.getter_creates_key = false;
  switch (setting.form) {
    case Form::kKeyPresence:
      value = NumberText(KeyPresent(setting));
      return true;
    case Form::kText:
    case Form::kPlatformText:
      return ReadValue(reading, value) != 0;
    case Form::kDouble: {
      double number = 0;
      if (!ReadValue(reading, number)) return false;
      value = NumberText(number);
      return true;
    }
    case Form::kUnitText: {
      int unit = 0;
      if (!ReadValue(reading, unit)) return false;
      value = UnitText(unit);
      return true;
    }
    default: {
      int number = 0;
      if (!ReadValue(reading, number)) return false;
      value = NumberText(number);
      return true;
    }
  }
}

}  // namespace

SettingView PeekSetting(const Setting& setting) {
  SettingView view;
  if (StoredValue(setting, view.value)) {
    view.has_value = true;
    view.stored = setting.form != Form::kKeyPresence || view.value == L"1";
    if (setting.id == SettingId::kTabulexExecutable) {
      // Its getter hands the executable out behind the programs folder, and nothing without one.
      SettingView product = PeekSetting(Row(SettingId::kOrvantaPath));
      view.has_value = product.has_value;
      view.value =
          product.has_value ? product.value + kProgramsFolder + L"\\" + view.value : CString();
    }
    return view;
  }
  view.value = CString();
  view.has_value = DefaultValue(setting, view.value);
  return view;
}

CString SettingKeyPath(const Setting& setting) {
  CString path = setting.root == Root::kMachine ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\";
  if (!setting.absolute) path += GetTopRegistryKey();
  path += setting.key;
  return path;
}

}  // namespace orvanta::settings
