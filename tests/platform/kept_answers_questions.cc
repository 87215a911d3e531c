/*
 * Asks a tree of keys questions drawn from a numbered plan and writes each question with its
 * answer as a line of text. Ask walks the keys and may question each through a newly opened
 * handle, through one held since an earlier call, or both; the small functions above it turn the
 * result of one kind of call into text. Failures become "#" and the status, so they can be
 * compared like other answers. A failed open skips the draws that would follow it, so two runs of
 * one plan ask the same questions only while their opens give the same results and their held
 * handles start out alike.
 */
#include "tests/platform/kept_answers_questions.h"

#include <cstdint>
#include <cwctype>
#include <random>

#include "orvanta/devices.h"
#include "platform/key_reading.h"
#include "platform/registry.h"
#include "tests/support/store_helpers.h"

namespace orvanta::testing {
namespace {

const std::vector<std::wstring> kKeys = {L"O", L"O\\A", L"O\\A\\X", L"O\\B", L"O\\B\\Y", L"O\\C"};

std::vector<std::wstring> MachineKeys() {
  std::vector<std::wstring> keys = kKeys;
  const std::wstring product = L"Software\\Kelvane\\Orvanta\\";
  for (const wchar_t* key : {L"Devices", L"Devices\\D0", L"Devices\\D1", L"Devices\\D2",
                             L"CurrentConfig", L"CurrentConfig\\D0", L"CurrentConfig\\D1"}) {
    keys.push_back(product + key);
  }
  return keys;
}

// The spelling `variant` of a path or name: as written, upper case, lower case. The store finds
// all three; what it keeps, it keeps by the spelling asked.
std::wstring Spelt(const std::wstring& text, unsigned variant) {
  std::wstring spelt = text;
  // For "Devices\D0", variant 1 gives "DEVICES\D0", variant 2 gives "devices\d0", and 0 leaves it
  // alone.
  for (wchar_t& c : spelt) {
    if (variant % 3 == 1) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    if (variant % 3 == 2) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  }
  return spelt;
}

std::wstring StatusText(LONG status) { return L"#" + std::to_wstring(status); }

// Type, size and bytes (a hash of them, for a long value).
std::wstring DataText(DWORD type, const BYTE* data, std::size_t size) {
  // Type 4 with the bytes 01 00 00 00 gives "4/4/01000000".
  std::wstring text = std::to_wstring(type) + L"/" + std::to_wstring(size) + L"/";
  if (size <= 48) {
    static const wchar_t kHex[] = L"0123456789abcdef";
    for (std::size_t i = 0; i < size; ++i) {
      text += kHex[data[i] >> 4];
      text += kHex[data[i] & 15];
    }
    return text;
  }
  // Xor before multiply makes the result depend on the order of the bytes; the unsigned product
  // wraps, which is well defined. The "h" keeps a hash apart from hex digits.
  std::uint64_t hash = 0xcbf29ce484222325;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3;
  return text + L"h" + std::to_wstring(hash);
}

// The size, then the data in a buffer of that size.
std::wstring TwoQueries(HKEY key, const std::wstring& name) {
  DWORD type = 0;
  DWORD size = 0;
  if (LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size)) {
    return StatusText(status);
  }
  // Written down before the second call, which overwrites type and size. If the value grew in
  // between, the answer keeps the first size and ends with the second call's status.
  std::wstring text = std::to_wstring(type) + L":" + std::to_wstring(size) + L" ";
  Bytes data(size);
  LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
  if (status != ERROR_SUCCESS) return text + StatusText(status);
  return text + DataText(type, data.data(), size);
}

// A buffer too small for most values: ERROR_MORE_DATA with the size needed.
std::wstring SmallBuffer(HKEY key, const std::wstring& name) {
  BYTE data[3] = {};
  DWORD type = 0;
  DWORD size = sizeof data;
  LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size);
  // The size is in the text even on ERROR_MORE_DATA: ten bytes of type 1 give "#234 1:10", with no
  // data, since the buffer does not hold it all.
  std::wstring text =
      StatusText(status) + L" " + std::to_wstring(type) + L":" + std::to_wstring(size);
  return status == ERROR_SUCCESS ? text + L" " + DataText(type, data, size) : text;
}

std::wstring SubKeysByIndex(HKEY key) {
  std::wstring text;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD length = 256;
    LONG status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // The closing status tells a full listing from one cut short: A and B give "A,B,#259" when the
    // enumeration runs out.
    if (status != ERROR_SUCCESS) return text + StatusText(status);
    text += std::wstring(name, length) + L",";
  }
}

std::wstring OneSubKey(HKEY key, DWORD index) {
  wchar_t name[256];
  DWORD length = 256;
  LONG status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
  return status == ERROR_SUCCESS ? std::wstring(name, length) : StatusText(status);
}

std::wstring ValuesByIndex(HKEY key) {
  std::wstring text;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD length = 256;
    BYTE data[2048];
    DWORD type = 0;
    DWORD size = sizeof data;
    LONG status = RegEnumValueW(key, index, name, &length, nullptr, &type, data, &size);
    // A value larger than the buffer also ends the loop: its ERROR_MORE_DATA closes the text, and
    // the values after it are not listed.
    if (status != ERROR_SUCCESS) return text + StatusText(status);
    text += std::wstring(name, length) + L"=" + DataText(type, data, size) + L",";
  }
}

// Writes names in the form SubKeysByIndex uses, so that both ways of listing a key can be read
// side by side.
class JoiningSink : public platform::NameSink {
 public:
  void Expect(std::size_t) override {}
  bool Take(const wchar_t* name, std::size_t length) override {
    text += std::wstring(name, length) + L",";
    return true;
  }
  std::wstring text;
};

std::wstring WholeListing(HKEY key, platform::Listed what) {
  JoiningSink sink;
  LONG status = platform::ListNames(key, what, 255, sink);
  return sink.text + StatusText(status);
}

std::wstring ReadTogether(HKEY key, const std::vector<std::wstring>& names) {
  std::vector<const wchar_t*> asked;
  // The pointers lead into names, which therefore must stay unchanged until ReadValues has
  // returned.
  for (const std::wstring& name : names) asked.push_back(name.c_str());
  std::vector<platform::ValueRead> values;
  LONG status = platform::ReadValues(key, asked, &values);
  std::wstring text = StatusText(status);
  if (status != ERROR_SUCCESS) return text;
  for (const platform::ValueRead& value : values) {
    // The status of the call covers the whole read, while each value carries its own, so one that
    // failed shows as a status among the data of the others.
    text += L" " + (value.status == ERROR_SUCCESS
                        ? DataText(value.type, value.data.data(), value.data.size())
                        : StatusText(value.status));
  }
  return text;
}

std::wstring RecordText(const device_info& record) {
  return std::wstring(record.name.GetString()) + L"|" + std::to_wstring(record.device_type) + L"|" +
         record.description.GetString() + L"|" + record.version.GetString() + L"|" +
         record.orva_version.GetString();
}

std::wstring RecordsText(int count, const CArray<device_info, device_info&>& devices) {
  std::wstring text = std::to_wstring(count) + L":";
  for (INT_PTR i = 0; i < devices.GetSize(); ++i) text += L" " + RecordText(devices[i]);
  return text;
}

void Line(std::wstring* out, const std::wstring& question, const std::wstring& answer) {
  *out += question + L" = " + answer + L"\n";
}

}  // namespace

const AskedTree& UserTree() {
  // The empty name is the key's default value. The last field keeps AskDevices out of this tree.
  static const AskedTree tree{HKEY_CURRENT_USER, kKeys, {L"v", L"w", L"", L"Big"}, false};
  return tree;
}

const AskedTree& MachineTree() {
  static const AskedTree tree{HKEY_LOCAL_MACHINE,
                              MachineKeys(),
                              {L"v", L"", L"Big", L"Description", L"Device Type", L"OrvaVersion"},
                              true};
  return tree;
}

Asker::Asker(const AskedTree& tree) : tree_(tree), held_(tree.keys.size(), nullptr) {}

Asker::~Asker() {
  for (HKEY key : held_) {
    if (key != nullptr) RegCloseKey(key);
  }
}

// What one ask picks, drawn from its plan.
class Asker::Choices {
 public:
  // Plain remainders of mt19937_64 give the same draws with any standard library, which the
  // standard distributions do not promise. Each draw moves the sequence on, so adding or removing
  // one changes those that follow.
  explicit Choices(std::uint64_t plan) : random_(plan) {}
  // True one time in `n`.
  bool OneIn(std::uint64_t n) { return random_() % n == 0; }
  // A spelling: as written half the time, so that what was kept by that spelling is asked again.
  unsigned Spelling() { return OneIn(2) ? 0 : static_cast<unsigned>(1 + random_() % 2); }
  std::uint64_t Below(std::uint64_t n) { return random_() % n; }

 private:
  std::mt19937_64 random_;
};

std::wstring Asker::Ask(Mode mode, std::uint64_t plan) {
  Choices choose(plan);
  std::wstring out;
  const bool values_only = mode == Mode::kValuesAlone;
  if (!values_only) {
    Line(&out, L"root sub-keys", SubKeysByIndex(tree_.root));
    Line(&out, L"root sub-keys whole", WholeListing(tree_.root, platform::Listed::kSubKeys));
    // Nothing has been drawn yet, so this mode asks the same questions whatever the plan.
    if (mode == Mode::kRootListingAlone) return out;
  }
  for (std::size_t i = 0; i < tree_.keys.size(); ++i) {
    // Two separate draws: a key gets both kinds of question about 9 times in 16, and neither about
    // 1 time in 16.
    if (!choose.OneIn(4)) AskKey(choose, values_only, i, &out);
    if (!choose.OneIn(4)) AskHeldHandle(choose, values_only, i, &out);
  }
  if (tree_.devices && !values_only && choose.OneIn(3)) AskDevices(&out);
  return out;
}

void Asker::AskKey(Choices& choose, bool values_only, std::size_t index, std::wstring* out) {
  const std::wstring path = Spelt(tree_.keys[index], choose.Spelling());
  Line(out, L"exists " + path, StatusText(platform::KeyExists(tree_.root, path.c_str())));
  HKEY key = nullptr;
  LONG opened = OpenKey(tree_.root, path.c_str(), &key);
  Line(out, L"open " + path, StatusText(opened));
  if (opened != ERROR_SUCCESS) return;
  // Reading ahead and listing read the change records.
  if (!values_only && choose.OneIn(2)) {
    Line(out, L"read ahead", StatusText(platform::ReadValuesAhead(key)));
  }
  // Drawn once for the listings before and after the values. Sub-keys come first in about half of
  // the asks that list, so values are read both with and without a listing before them on this
  // handle.
  const bool lists = !values_only && choose.OneIn(2);
  if (lists && choose.OneIn(2)) Line(out, L"sub-keys", SubKeysByIndex(key));
  std::vector<std::wstring> names;
  for (const std::wstring& name : tree_.names) {
    // Added before the skip below, so ReadTogether also asks for the names that were not read
    // singly.
    names.push_back(Spelt(name, choose.Spelling()));
    if (choose.OneIn(4)) continue;
    Line(out, L"value " + names.back(), TwoQueries(key, names.back()));
    if (choose.OneIn(3)) Line(out, L"small buffer " + names.back(), SmallBuffer(key, names.back()));
    Line(out, L"again " + names.back(), TwoQueries(key, names.back()));
  }
  if (lists) {
    Line(out, L"values", ValuesByIndex(key));
    Line(out, L"sub-keys whole", WholeListing(key, platform::Listed::kSubKeys));
    Line(out, L"values whole", WholeListing(key, platform::Listed::kValues));
  }
  if (choose.OneIn(2)) Line(out, L"read together", ReadTogether(key, names));
  RegCloseKey(key);
}

void Asker::AskHeldHandle(Choices& choose, bool values_only, std::size_t index, std::wstring* out) {
  // A reference into held_, so a handle opened here is still there in the next Ask, after whatever
  // was committed in between.
  HKEY& held = held_[index];
  // Opened anew now and then, so that a key removed and made again is held again.
  if (held != nullptr && choose.OneIn(8)) {
    RegCloseKey(held);
    held = nullptr;
  }
  if (held == nullptr) {
    LONG opened = OpenKey(tree_.root, tree_.keys[index].c_str(), &held);
    Line(out, L"hold " + tree_.keys[index], StatusText(opened));
    if (opened != ERROR_SUCCESS) {
      // Null marks the slot as empty, so a later ask tries the open again.
      held = nullptr;
      return;
    }
  }
  for (const std::wstring& name : tree_.names) {
    if (!choose.OneIn(3)) Line(out, L"held value " + name, TwoQueries(held, name));
  }
  if (values_only) return;
  // One name by index: the handle keeps what it listed, and the next index may come after a
  // commit.
  const auto at = static_cast<DWORD>(choose.Below(3));
  Line(out, L"held sub-key " + std::to_wstring(at), OneSubKey(held, at));
  if (choose.OneIn(2)) Line(out, L"held sub-keys", SubKeysByIndex(held));
  if (choose.OneIn(2)) Line(out, L"held values", ValuesByIndex(held));
}

void Asker::AskDevices(std::wstring* out) {
  CArray<device_info, device_info&> devices;
  int count = GetAvailableDevicesInfo(devices, 1);
  Line(out, L"available devices", RecordsText(count, devices));
  count = GetConfiguredDevicesInfo(devices, 0);
  Line(out, L"configured devices", RecordsText(count, devices));
  for (const wchar_t* name : {L"D0", L"D1", L"D2"}) {
    // New for each name, so that fields filled in for D0 cannot show up in the answer for D1.
    device_info record;
    record.name = name;
    int found = GetDeviceInfo(record);
    Line(out, std::wstring(L"device ") + name, std::to_wstring(found) + L" " + RecordText(record));
  }
}

}  // namespace orvanta::testing
