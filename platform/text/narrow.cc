/*
 * Encodes each character into a small buffer first and copies it out only once it is known to fit.
 */
#include "platform/text/narrow.h"

#include <climits>
#include <cstring>
#include <cwchar>

namespace orvanta::text {

std::size_t WideToNarrow(std::wstring_view text, char* out, std::size_t capacity) {
  std::mbstate_t state{};
  std::size_t used = 0;
  char encoded[MB_LEN_MAX];
  for (wchar_t wide : text) {
    std::size_t length = std::wcrtomb(encoded, wide, &state);
    if (length == static_cast<std::size_t>(-1)) {
      // A failed wcrtomb leaves the state unspecified, so it starts afresh.
      state = std::mbstate_t{};
      encoded[0] = '?';
      length = 1;
    }
    if (used + length >= capacity) return 0;  // leaves no room for the terminator
    std::memcpy(out + used, encoded, length);
    used += length;
  }
  // Reached only by empty text with no capacity; the loop otherwise keeps a byte free.
  if (used >= capacity) return 0;
  out[used++] = '\0';
  return used;
}

}  // namespace orvanta::text
