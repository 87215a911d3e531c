/*
 * Supplies the data system version and compares version texts in folded form, so differences that
 * folding removes do not make a device out of date.
 */
#include "devices/version_filter.h"

#include <string_view>

#include "orvanta/settings.h"
#include "platform/text/fold.h"
#include "platform/text/utf16.h"

namespace orvanta::devices {

CString DataSystemVersion() { return GetOrvantaVersionString(); }

bool SameVersion(const CString& a, const CString& b) {
  // The length is passed along, so a zero character inside the text does not end the comparison
  // early.
  std::u16string units_a =
      text::ToUtf16(std::wstring_view(a.GetString(), static_cast<std::size_t>(a.GetLength())));
  std::u16string units_b =
      text::ToUtf16(std::wstring_view(b.GetString(), static_cast<std::size_t>(b.GetLength())));
  return text::CompareFolded(units_a, units_b) == 0;
}

}  // namespace orvanta::devices
