#include "registry/key_values.h"

#include <string>
#include <string_view>

#include "platform/text/fold.h"
#include "platform/text/utf16.h"
#include "registry/key_frame.h"
#include "registry/value_io.h"

namespace orvanta::registry {

bool KeyValues::Read(CKRegKey& key) {
  values_.clear();
  int read = KeyFrame::Run(
      key, kReadAccess, [&](HKEY handle) { return platform::ReadValues(handle, &values_) == 0; });
  if (!read) values_.clear();
  return read != 0;
}

bool KeyValues::ReadStr(const wchar_t* name, CString& value) const {
  std::wstring_view wanted = name != nullptr ? name : L"";
  std::u16string folded_wanted;
  for (const platform::StoredValue& stored : values_) {
    // Callers mostly spell a name as it was written: the exact match spares the folding.
    if (stored.name != wanted) {
      if (folded_wanted.empty()) folded_wanted = text::ToUtf16(wanted);
      if (text::CompareFolded(text::ToUtf16(stored.name), folded_wanted) != 0) continue;
    }
    if (!IsText(stored.type)) return false;
    value = TextOf(stored.data).c_str();
    return true;
  }
  return false;
}

}  // namespace orvanta::registry
