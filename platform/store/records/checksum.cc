/*
 * Computes CRC-32C either eight bytes at a time with the SSE4.2 instruction or byte by byte
 * through a table built at compile time. Crc32c chooses the path by a flag set during static
 * initialization. Both paths take and return the same inverted running value, so the choice never
 * shows in the result.
 */
#include "platform/store/records/checksum.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace orvanta::store {
namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;  // Castagnoli, reflected

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? kPolynomial : 0u);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

std::uint32_t Software(std::uint32_t crc, const unsigned char* p, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t Hardware(std::uint32_t crc,
                                                          const unsigned char* p,
                                                          std::size_t size) {
  std::uint64_t wide = crc;
  for (; size >= 8; size -= 8, p += 8) {
    std::uint64_t word;
    // Copied because `p` may not be aligned for a 64-bit load.
    std::memcpy(&word, p, 8);
    wide = _mm_crc32_u64(wide, word);
  }
  auto narrow = static_cast<std::uint32_t>(wide);
  for (; size > 0; --size, ++p) narrow = _mm_crc32_u8(narrow, *p);
  return narrow;
}

// Until this initializer has run, the flag reads false, so an earlier Crc32c call takes the table
// path.
const bool kHaveHardware = [] {
  __builtin_cpu_init();  // this may run before the compiler's own start-up code has
  return __builtin_cpu_supports("sse4.2") != 0;
}();
#endif

}  // namespace

std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  // The inversion here undoes the one on return, so a CRC passed back in continues where it
  // stopped.
  crc = ~crc;
#if defined(__x86_64__)
  crc = kHaveHardware ? Hardware(crc, p, size) : Software(crc, p, size);
#else
  crc = Software(crc, p, size);
#endif
  return ~crc;
}

}  // namespace orvanta::store
