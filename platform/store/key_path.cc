#include "platform/store/key_path.h"

#include <cwchar>

#include "platform/text/utf16.h"

namespace orvanta::store {

LONG KeyPath::Parse(const wchar_t* path, KeyPath* out) {
  out->units_.clear();
  out->depth_ = 0;
  if (path == nullptr || *path == L'\0') return ERROR_SUCCESS;
  std::wstring_view wide(path);
  if (wide.back() == L'\\') wide.remove_suffix(1);
  std::u16string units = text::ToUtf16(wide);
  std::size_t depth = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t cut = units.find(u'\\', start);
    std::size_t length = (cut == std::u16string::npos ? units.size() : cut) - start;
    if (length == 0) return ERROR_BAD_PATHNAME;
    if (length > kMaxKeyNameUnits || ++depth > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (cut == std::u16string::npos) break;
    start = cut + 1;
  }
  out->units_ = std::move(units);
  out->depth_ = depth;
  return ERROR_SUCCESS;
}

LONG ParseValueName(const wchar_t* name, std::u16string* out) {
  out->clear();
  if (name == nullptr) return ERROR_SUCCESS;
  std::wstring_view wide(name);
  if (wide.size() > kMaxValueNameUnits) return ERROR_INVALID_PARAMETER;
  text::AppendUtf16(wide, *out);
  if (out->size() > kMaxValueNameUnits) {
    out->clear();
    return ERROR_INVALID_PARAMETER;
  }
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
