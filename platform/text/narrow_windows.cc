// The narrow conversion on Windows: WideCharToMultiByte into the process's ANSI code page, with
// the code page's own default character for what it lacks.
#include <windows.h>

#include <climits>

#include "platform/text/narrow.h"

namespace orvanta::text {

std::size_t WideToNarrow(std::wstring_view text, char* out, std::size_t capacity) {
  if (capacity == 0 || text.size() >= static_cast<std::size_t>(INT_MAX)) return 0;
  const int limit =
      capacity - 1 < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(capacity - 1) : INT_MAX;
  int written = 0;
  if (!text.empty()) {
    // Without room the call fails (ERROR_INSUFFICIENT_BUFFER), which the contract makes 0 too.
    written = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out, limit,
                                  nullptr, nullptr);
    if (written <= 0) return 0;
  }
  out[written] = '\0';
  return static_cast<std::size_t>(written) + 1;
}

}  // namespace orvanta::text
