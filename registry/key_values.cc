#include "registry/key_values.h"

#include "registry/key_frame.h"
#include "registry/value_io.h"

namespace orvanta::registry {

bool KeyValues::Read(CKRegKey& key, std::span<const wchar_t* const> names) {
  int read = KeyFrame::Run(key, kReadAccess, [&](HKEY handle) {
    return platform::ReadValues(handle, names, &values_) == ERROR_SUCCESS;
  });
  if (!read) values_.clear();
  return read != 0;
}

bool KeyValues::ReadStr(std::size_t index, CString& value) const {
  if (index >= values_.size()) return false;
  const platform::ValueRead& read = values_[index];
  if (read.status != ERROR_SUCCESS || !IsText(read.type)) return false;
  AssignText(read.data.data(), read.data.size(), value);
  return true;
}

}  // namespace orvanta::registry
