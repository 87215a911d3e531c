// On Linux a memory stream grows as the output needs and fails only on a real error.
#include "platform/afx/wide_printf.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>

namespace orvanta::afx {
namespace {

struct FreeDeleter {
  void operator()(wchar_t* p) const { std::free(p); }
};

}  // namespace

bool FormatUnbounded(const wchar_t* format, va_list args, std::wstring* out) {
  wchar_t* raw = nullptr;
  std::size_t length = 0;
  std::FILE* stream = open_wmemstream(&raw, &length);
  if (stream == nullptr) throw std::bad_alloc();
  int written = std::vfwprintf(stream, format, args);
  const bool closed = std::fclose(stream) == 0;  // sets raw and length to the final output
  std::unique_ptr<wchar_t, FreeDeleter> buffer(raw);
  if (written < 0 || !closed) return false;
  out->assign(buffer.get(), length);
  return true;
}

}  // namespace orvanta::afx
