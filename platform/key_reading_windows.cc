// Reading a key whole on Windows: the system's registry has no such calls, so the names are
// listed by index, several values read one by one, and reading ahead is left to the registry's
// own caching.
#include <string>

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/value_reading.h"

namespace orvanta::platform {

LSTATUS ListNames(HKEY key, Listed what, std::size_t longest, NameSink& sink) {
  std::wstring name(longest + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    auto length = static_cast<DWORD>(name.size());
    LSTATUS status =
        what == Listed::kSubKeys
            ? RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr)
            : RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    if (!sink.Take(name.data(), length)) return ERROR_SUCCESS;
  }
}

LSTATUS KeyExists(HKEY key, const wchar_t* sub_key) {
  HKEY opened = nullptr;
  LSTATUS status = RegOpenKeyExW(key, sub_key, 0, KEY_READ, &opened);
  // A handle that would not close gets a second try, as a key object gives its own when it lets it
  // go: a probe must not leave one behind.
  if (status == ERROR_SUCCESS && RegCloseKey(opened) != ERROR_SUCCESS) RegCloseKey(opened);
  return status;
}

LSTATUS ReadValues(HKEY key, std::span<const wchar_t* const> names,
                   std::vector<ValueRead>* values) {
  values->resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ValueRead& read = (*values)[i];
    // Most values are small: one query into a buffer on the stack reads them whole.
    BYTE small[512];
    DWORD size = sizeof small;
    read.status = RegQueryValueExW(key, names[i], nullptr, &read.type, small, &size);
    if (read.status == ERROR_SUCCESS) read.data.assign(small, small + size);
    if (read.status == ERROR_MORE_DATA) {
      read.status = ReadValueWhole(key, names[i], nullptr, &read.type, &read.data);
    }
  }
  return ERROR_SUCCESS;
}

LSTATUS ReadValuesAhead(HKEY /*key*/) { return ERROR_SUCCESS; }

}  // namespace orvanta::platform
