// Reading a key whole on Windows: the system's registry has no such calls, so the names are
// listed by index, the values read one by one, and reading ahead is left to the registry's own
// caching.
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

LSTATUS ReadValues(HKEY key, std::vector<StoredValue>* values) {
  values->clear();
  class Collect final : public NameSink {
   public:
    explicit Collect(std::vector<StoredValue>* values) : values_(values) {}
    void Expect(std::size_t count) override { values_->reserve(count); }
    bool Take(const wchar_t* name, std::size_t length) override {
      values_->push_back(StoredValue{std::wstring(name, length), REG_NONE, {}});
      return true;
    }

   private:
    std::vector<StoredValue>* values_;
  } collect(values);
  constexpr std::size_t kLongestValueName = 16383;
  if (LSTATUS status = ListNames(key, Listed::kValues, kLongestValueName, collect)) return status;
  // A value removed since it was listed is left out, as a listing made a moment later would.
  std::erase_if(*values, [key](StoredValue& value) {
    return ReadValueWhole(key, value.name.c_str(), nullptr, &value.type, &value.data) !=
           ERROR_SUCCESS;
  });
  return ERROR_SUCCESS;
}

LSTATUS ReadValuesAhead(HKEY /*key*/) { return ERROR_SUCCESS; }

}  // namespace orvanta::platform
