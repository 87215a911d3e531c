// What differs between the C libraries' wide printf: formatting without a limit on the output's
// length, and argument positions.
#ifndef ORVANTA_PLATFORM_AFX_WIDE_PRINTF_H_
#define ORVANTA_PLATFORM_AFX_WIDE_PRINTF_H_

#include <cstdarg>
#include <string>

namespace orvanta::afx {

// Formats `args` by `format` (in the C library's wide printf terms) into `*out`, however long the
// output is. False, with `*out` left alone, when the C library refuses the conversion; throws
// std::bad_alloc when memory runs out.
bool FormatUnbounded(const wchar_t* format, va_list args, std::wstring* out);

// Whether conversions may name their argument's position (%2$s): glibc's printf takes them,
// mingw-w64's prints them as they stand, so there they are refused.
#if defined(_WIN32)
inline constexpr bool kTakesArgumentPositions = false;
#else
inline constexpr bool kTakesArgumentPositions = true;
#endif

}  // namespace orvanta::afx

#endif  // ORVANTA_PLATFORM_AFX_WIDE_PRINTF_H_
