/*
 * Turns the API's wide strings into checked UTF-16 paths and value names. Both parsers empty the
 * output first, convert through Assign, then check the converted units. A rejected input leaves
 * the output empty, never half filled.
 */
#include "platform/store/tx/key_path.h"

#include <cwchar>

#include "platform/text/utf16.h"

namespace orvanta::store {

void Utf16Name::Assign(std::wstring_view text) {
  // Each wchar_t becomes at most two units.
  if (text.size() <= kInlineUnits / 2) {
    std::size_t n = 0;
    for (wchar_t wide : text) n += text::EncodeUtf16(wide, inline_ + n);
    size_ = n;
    on_heap_ = false;
    return;
  }
  // size_ stays stale here, since view() takes the length from heap_ once on_heap_ is set.
  heap_.clear();
  text::AppendUtf16(text, heap_);
  on_heap_ = true;
}

LONG KeyPath::Parse(const wchar_t* path, KeyPath* out) {
  out->units_.Assign(std::wstring_view());
  out->depth_ = 0;
  if (path == nullptr || *path == L'\0') return ERROR_SUCCESS;
  std::wstring_view wide(path);
  // A lone backslash becomes empty here and fails below with ERROR_BAD_PATHNAME, whereas an empty
  // path succeeds.
  if (wide.back() == L'\\') wide.remove_suffix(1);
  out->units_.Assign(wide);
  std::u16string_view units = out->units();
  std::size_t depth = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t cut = units.find(u'\\', start);
    std::size_t length = (cut == std::u16string_view::npos ? units.size() : cut) - start;
    if (length == 0 || length > kMaxKeyNameUnits || ++depth > kMaxKeyDepth) {
      out->units_.Assign(std::wstring_view());
      return length == 0 ? ERROR_BAD_PATHNAME : ERROR_INVALID_PARAMETER;
    }
    if (cut == std::u16string_view::npos) break;
    start = cut + 1;
  }
  out->depth_ = depth;
  return ERROR_SUCCESS;
}

LONG ParseValueName(const wchar_t* name, Utf16Name* out) {
  out->Assign(std::wstring_view());
  if (name == nullptr) return ERROR_SUCCESS;
  std::wstring_view wide(name);
  if (wide.size() > kMaxValueNameUnits) return ERROR_INVALID_PARAMETER;
  out->Assign(wide);
  // Checked again after conversion: where wchar_t is 32 bits, one character can become two units.
  if (out->view().size() > kMaxValueNameUnits) {
    out->Assign(std::wstring_view());
    return ERROR_INVALID_PARAMETER;
  }
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
