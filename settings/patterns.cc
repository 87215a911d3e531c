#include "settings/patterns.h"

#include <cstddef>
#include <string>
#include <utility>

#include "orvanta/regkey.h"
#include "orvanta/settings.h"
#include "platform/registry.h"
#include "platform/text/utf16.h"
#include "registry/process_strings.h"

namespace orvanta::settings {
namespace {

// The position is the unit number that callers see: Ppm is 1. UnitOf and UnitText both rely on
// this order and on there being three entries, so a new unit means changing their bounds too.
constexpr const wchar_t* kUnitTexts[] = {L"Mmu", L"Ppm", L"Amu"};

// The platform folders are read into a buffer of this many UTF-16 characters, terminator
// included, so the longest text taken is one character shorter.
constexpr std::size_t kPlatformBufferChars = 260;

// REG_EXPAND_SZ passes, but its variables are not expanded; the text is handed out as stored.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Text from the platform buffer of the store's UTF-16LE bytes, up to its first zero. A value
// stored without a terminator ends with its data, as long as it leaves room for one: a value that
// fills the whole buffer is too long, and nothing past the bytes read is ever looked at.
bool BufferText(const BYTE* bytes, DWORD size, CString& out) {
  // Halving drops an odd last byte: 7 bytes give 3 characters.
  std::size_t units = size / 2;
  std::size_t length = 0;
  while (length < units && (bytes[2 * length] != 0 || bytes[2 * length + 1] != 0)) ++length;
  // The buffer holds 260 characters, so 259 without a terminator pass, while 260 without one are
  // refused.
  if (length >= kPlatformBufferChars) return false;
  out = text::WideFromUtf16LeBytes(bytes, 2 * length).c_str();
  return true;
}

int ReadPlatformText(const Setting& setting, CString& out) {
  HKEY key = nullptr;
  // Opening, unlike creating, leaves the store as it is when the key is missing.
  if (RegOpenKeyExW(RootKey(setting.root), setting.key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return 0;
  }
  BYTE buffer[kPlatformBufferChars * 2];
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  // The order matters: type and size mean something only after a successful query, and BufferText,
  // which sets the output, runs last so that a refused value leaves it unchanged. A value over 520
  // bytes already fails in the query.
  bool ok = RegQueryValueExW(key, setting.value, nullptr, &type, buffer, &size) == ERROR_SUCCESS &&
            IsText(type) && size <= sizeof buffer && BufferText(buffer, size, out);
  RegCloseKey(key);
  return ok ? 1 : 0;
}

// The comparison is exact, case included: "ppm" gives -1, not 1.
int UnitOf(const CString& text) {
  for (int unit = 0; unit < 3; ++unit) {
    if (text == kUnitTexts[unit]) return unit;
  }
  return -1;
}

// A row without a default text yields an empty string, which also serves as an empty suffix behind
// the installation path.
CString DefaultText(const Setting& setting) {
  return setting.text_default != nullptr ? CString(setting.text_default) : CString();
}

// Stores a default as the row's setter does; when only reporting, counts it as stored.
template <typename T>
int WriteBack(const Setting& setting, const T& value, SideEffects effects) {
  // The write below opens its own key object with the create flag set, so a default can create a
  // key that the read did not.
  if (effects == SideEffects::kReportOnly) return 1;
  if constexpr (std::is_same_v<T, CString>) {
    return WriteValue(setting, value.GetString());
  } else {
    return WriteValue(setting, value);
  }
}

// What a missing value turns into: `out` already holds the default; the row says what to report.
template <typename T>
int Missing(const Setting& setting, const T& out, SideEffects effects) {
  switch (setting.missing) {
    case OnMissing::kNoValue:
    // Here the caller has the default in its output despite the result 0, so 0 alone does not mean
    // that the output is unchanged.
    case OnMissing::kDefaultResult0:
      return 0;
    case OnMissing::kDefaultResult1:
      return 1;
    case OnMissing::kWriteBack:
      // A failed write makes the getter return 0, though the default stays in the output.
      return WriteBack(setting, out, effects);
    case OnMissing::kWriteBackResult1:
      WriteBack(setting, out, effects);
      return 1;
  }
  return 0;
}

// A setter's single write.
template <typename T>
int WriteOne(const Setting& setting, T value) {
  registry::ValueWrites writes = WritesOf(setting);
  return AddValue(writes, setting, value) && writes.Apply() == ERROR_SUCCESS ? 1 : 0;
}

void Report(Source* source, Source from) {
  if (source != nullptr) *source = from;
}

// The getter of a number row on `key`: the read, else the default that the row gives.
template <typename T>
int GetNumber(CKRegKey& key, const Setting& setting, T& out, T fallback, SideEffects effects,
              Source* source) {
  Report(source, Source::kNone);
  // Text that ReadValue rejects counts as missing. A stored "ppm" therefore gives the default
  // unit, and a write-back row replaces the stored text with it.
  if (ReadValue(key, setting, out)) {
    Report(source, Source::kStore);
    return 1;
  }
  // This has to come before the assignment, since such a row promises an unchanged output.
  if (setting.missing == OnMissing::kNoValue) return 0;
  out = fallback;
  Report(source, Source::kDefault);
  return Missing(setting, out, effects);
}

}  // namespace

const wchar_t* UnitText(int unit) { return unit >= 0 && unit < 3 ? kUnitTexts[unit] : L"Mmu"; }

int ReadValue(const Setting& setting, CString& out, SideEffects effects) {
  // Platform text bypasses the key object, so the effects argument plays no part in it.
  if (setting.form == Form::kPlatformText) return ReadPlatformText(setting, out);
  if (setting.form != Form::kText) return 0;
  CKRegKey key = ReadingKey(setting, effects);
  return key.ReadStr(setting.value, out);
}

// With no effects argument this uses kApply, so even a plain read creates the key if the row's
// getter does.
int ReadValue(const Setting& setting, int& out) {
  CKRegKey key = ReadingKey(setting);
  return ReadValue(key, setting, out);
}

int ReadValue(const Setting& setting, double& out) {
  CKRegKey key = ReadingKey(setting);
  return ReadValue(key, setting, out);
}

int ReadValue(CKRegKey& key, const Setting& setting, int& out) {
  switch (setting.form) {
    case Form::kInteger:
      return key.ReadInt(setting.value, &out);
    case Form::kZeroOneFlag: {
      int number = 0;
      if (!key.ReadInt(setting.value, &number)) return 0;
      // Only 1 counts as set: a stored 2 reads as 0, whereas writing 2 stores 1.
      out = number == 1 ? 1 : 0;
      return 1;
    }
    case Form::kTrueFalseFlag: {
      CString text;
      if (!key.ReadStr(setting.value, text)) return 0;
      // Any other text, "true" included, is a successful read of 0, so the row's default does not
      // apply.
      out = text == L"TRUE" ? 1 : 0;
      return 1;
    }
    case Form::kUnitText: {
      CString text;
      if (!key.ReadStr(setting.value, text)) return 0;
      int unit = UnitOf(text);
      if (unit < 0) return 0;
      out = unit;
      return 1;
    }
    default:
      return 0;
  }
}

int ReadValue(CKRegKey& key, const Setting& setting, double& out) {
  if (setting.form != Form::kDouble) return 0;
  return key.ReadDouble(setting.value, &out);
}

registry::ValueWrites WritesOf(const Setting& setting) {
  std::wstring path = setting.absolute ? setting.key : registry::RootBasedPath(setting.key);
  return registry::ValueWrites(RootKey(setting.root), std::move(path));
}

bool AddValue(registry::ValueWrites& writes, const Setting& setting, const wchar_t* text) {
  if (setting.form != Form::kText) return false;
  writes.Str(setting.value, text);
  return true;
}

bool AddValue(registry::ValueWrites& writes, const Setting& setting, int value) {
  switch (setting.form) {
    case Form::kInteger:
      writes.Int(setting.value, value);
      return true;
    case Form::kZeroOneFlag:
      writes.Int(setting.value, value != 0 ? 1 : 0);
      return true;
    case Form::kTrueFalseFlag:
      writes.Str(setting.value, value != 0 ? L"TRUE" : L"FALSE");
      return true;
    case Form::kUnitText:
      writes.Str(setting.value, UnitText(value));
      return true;
    default:
      return false;
  }
}

bool AddValue(registry::ValueWrites& writes, const Setting& setting, double value) {
  if (setting.form != Form::kDouble) return false;
  writes.Double(setting.value, value);
  return true;
}

int WriteValue(const Setting& setting, const wchar_t* text) { return WriteOne(setting, text); }
int WriteValue(const Setting& setting, int value) { return WriteOne(setting, value); }
int WriteValue(const Setting& setting, double value) { return WriteOne(setting, value); }

CKRegKey ReadingKey(const Setting& setting, SideEffects effects) {
  // Both conditions are needed; a report-only call must not create the key even for a row whose
  // getter normally does.
  bool create = setting.getter_creates_key && effects == SideEffects::kApply;
  return CKRegKey(RootKey(setting.root), setting.key, create ? 1 : 0, 0);
}

int GetSetting(const Setting& setting, int& out, SideEffects effects, Source* source) {
  CKRegKey key = ReadingKey(setting, effects);
  return GetSetting(key, setting, out, effects, source);
}

int GetSetting(const Setting& setting, double& out, SideEffects effects, Source* source) {
  CKRegKey key = ReadingKey(setting, effects);
  return GetSetting(key, setting, out, effects, source);
}

int GetSetting(CKRegKey& key, const Setting& setting, int& out, SideEffects effects,
               Source* source) {
  return GetNumber(key, setting, out, setting.int_default, effects, source);
}

int GetSetting(CKRegKey& key, const Setting& setting, double& out, SideEffects effects,
               Source* source) {
  return GetNumber(key, setting, out, setting.double_default, effects, source);
}

int GetSetting(const Setting& setting, CString& out, SideEffects effects, Source* source) {
  Report(source, Source::kNone);
  // Reading into a local keeps the caller's text intact until the read has succeeded.
  CString read;
  if (ReadValue(setting, read, effects)) {
    out = read;
    Report(source, Source::kStore);
    return 1;
  }
  if (setting.missing == OnMissing::kNoValue) return 0;
  switch (setting.default_from) {
    case DefaultFrom::kLiteral:
      out = DefaultText(setting);
      break;
    case DefaultFrom::kProductPath: {
      CString product;
      // The kOrvantaPath row must not itself default from the product path, or this call would
      // recurse without end. For example, C:\X with a default of \Data gives C:\X\Data.
      if (!GetSetting(Row(SettingId::kOrvantaPath), product, effects)) return 0;
      out = product + DefaultText(setting);
      break;
    }
    case DefaultFrom::kVersion:
      // The version getter's cache is filled only by a getter that may have side effects.
      if (effects == SideEffects::kApply) {
        // The version row must not default from the version: its getter runs under the cache's
        // lock and would come back here.
        out = GetOrvantaVersionString();
      } else {
        GetSetting(Row(SettingId::kVersion), out, effects);
      }
      break;
  }
  Report(source, Source::kDefault);
  return Missing(setting, out, effects);
}

int GetProgramPathName(CString& path, SideEffects effects, Source* source) {
  Report(source, Source::kNone);
  CString product;
  if (!GetSetting(Row(SettingId::kOrvantaPath), product, effects)) return 0;
  CString executable;
  // This is a bare read, so a missing executable fails whatever default its row has, whereas the
  // installation path may be a default.
  if (!ReadValue(Row(SettingId::kTabulexExecutable), executable, effects)) return 0;
  path = product + kProgramsFolder + L"\\" + executable;
  Report(source, Source::kStore);
  return 1;
}

int KeyPresent(const Setting& setting) {
  HKEY key = nullptr;
  // A key that exists but cannot be opened for reading counts as absent.
  if (RegOpenKeyExW(RootKey(setting.root), setting.key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return 0;
  }
  RegCloseKey(key);
  return 1;
}

}  // namespace orvanta::settings
