// Values of a key object's key read at one moment (platform::ReadValues), and the key object's text
// read answered from them: for a record whose values are written together and must be read
// together.
#ifndef ORVANTA_REGISTRY_KEY_VALUES_H_
#define ORVANTA_REGISTRY_KEY_VALUES_H_

#include <cstddef>
#include <span>
#include <vector>

#include "orvanta/afx.h"
#include "orvanta/regkey.h"
#include "platform/key_reading.h"

namespace orvanta::registry {

class KeyValues {
 public:
  // Reads the values `names` of `key`'s key (below its handle when it holds one), in place of
  // those held before, whose memory it reuses; false, with none held, when the key does not open
  // or cannot be read.
  bool Read(CKRegKey& key, std::span<const wchar_t* const> names);

  // As CKRegKey::ReadStr of names[index]: the text of a REG_SZ or REG_EXPAND_SZ value up to its
  // first zero character; false, and `value` unchanged, for a missing value or one of another
  // type.
  bool ReadStr(std::size_t index, CString& value) const;

 private:
  std::vector<platform::ValueRead> values_;
};

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_KEY_VALUES_H_
