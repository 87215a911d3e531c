// Reading a key whole on Windows: the system's registry has no such calls, so the names are
// listed by index, and reading ahead is left to the registry's own caching.
#include <string>

#include "platform/key_reading.h"
#include "platform/registry.h"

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

LSTATUS ReadValuesAhead(HKEY /*key*/) { return ERROR_SUCCESS; }

}  // namespace orvanta::platform
