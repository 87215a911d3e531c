// A key path or value name as the store receives it: converted to UTF-16 and checked.
#ifndef ORVANTA_PLATFORM_STORE_TX_KEY_PATH_H_
#define ORVANTA_PLATFORM_STORE_TX_KEY_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "orvanta/platform.h"
#include "platform/registry.h"
#include "platform/store/contained/errors.h"

namespace orvanta::store {

using platform::kMaxKeyDepth;
using platform::kMaxKeyNameUnits;
using platform::kMaxValueNameUnits;

// UTF-16 text converted from the API's wchar_t, kept inline when short so that the read path
// allocates nothing.
class Utf16Name {
 public:
  Utf16Name() = default;
  Utf16Name(const Utf16Name&) = delete;
  Utf16Name& operator=(const Utf16Name&) = delete;

  void Assign(std::wstring_view text);
  std::u16string_view view() const {
    return on_heap_ ? std::u16string_view(heap_) : std::u16string_view(inline_, size_);
  }

 private:
  static constexpr std::size_t kInlineUnits = 128;
  char16_t inline_[kInlineUnits];
  std::size_t size_ = 0;
  bool on_heap_ = false;
  std::u16string heap_;
};

// A backslash-separated path of key names below some key. An empty path names that key itself.
class KeyPath {
 public:
  // Converts and checks `path` (null is empty). One trailing backslash is ignored, as on Windows.
  // ERROR_BAD_PATHNAME for an empty component (a leading or doubled backslash),
  // ERROR_INVALID_PARAMETER for a component over 255 characters or a path over 512 keys deep.
  static LONG Parse(const wchar_t* path, KeyPath* out);

  bool empty() const { return units().empty(); }
  std::size_t depth() const { return depth_; }
  std::u16string_view units() const { return units_.view(); }

  // Calls `visit(component)` for each component in order; stops at the first non-success.
  template <typename Visit>
  LONG ForEach(Visit&& visit) const {
    std::u16string_view rest = units();
    while (!rest.empty()) {
      std::size_t cut = rest.find(u'\\');
      std::u16string_view component = rest.substr(0, cut);
      bool last = cut == std::u16string_view::npos;
      if (LONG status = visit(component, last); status != ERROR_SUCCESS) return status;
      rest = last ? std::u16string_view() : rest.substr(cut + 1);
    }
    return ERROR_SUCCESS;
  }

 private:
  Utf16Name units_;
  std::size_t depth_ = 0;
};

// Converts and checks a value name (null is the unnamed value, "").
LONG ParseValueName(const wchar_t* name, Utf16Name* out);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_TX_KEY_PATH_H_
