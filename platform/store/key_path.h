// A key path or value name as the store receives it: converted to UTF-16 and checked.
#ifndef ORVANTA_PLATFORM_STORE_KEY_PATH_H_
#define ORVANTA_PLATFORM_STORE_KEY_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "orvanta/platform.h"
#include "platform/store/errors.h"

namespace orvanta::store {

inline constexpr std::size_t kMaxKeyNameUnits = 255;
inline constexpr std::size_t kMaxValueNameUnits = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;

// A backslash-separated path of key names below some key. An empty path names that key itself.
class KeyPath {
 public:
  // Converts and checks `path` (null is empty). One trailing backslash is ignored, as on Windows.
  // ERROR_BAD_PATHNAME for an empty component (a leading or doubled backslash),
  // ERROR_INVALID_PARAMETER for a component over 255 characters or a path over 512 keys deep.
  static LONG Parse(const wchar_t* path, KeyPath* out);

  bool empty() const { return units_.empty(); }
  std::size_t depth() const { return depth_; }

  // Calls `visit(component)` for each component in order; stops at the first non-success.
  template <typename Visit>
  LONG ForEach(Visit&& visit) const {
    std::u16string_view rest = units_;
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
  std::u16string units_;
  std::size_t depth_ = 0;
};

// Converts and checks a value name (null is the unnamed value, "").
LONG ParseValueName(const wchar_t* name, std::u16string* out);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_KEY_PATH_H_
