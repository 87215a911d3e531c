// On Windows the C library of mingw-w64 (its C99 printf, which the wide conversions here are
// written for) counts the output without writing it, so one pass measures and one writes.
#include <cwchar>
#include <string>
#include <utility>

#include "platform/afx/wide_printf.h"

namespace orvanta::afx {

bool FormatUnbounded(const wchar_t* format, va_list args, std::wstring* out) {
  va_list measuring;
  va_copy(measuring, args);
  int length = vsnwprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length < 0) return false;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  if (vsnwprintf(text.data(), text.size(), format, args) != length) return false;
  text.resize(static_cast<std::size_t>(length));
  *out = std::move(text);
  return true;
}

}  // namespace orvanta::afx
