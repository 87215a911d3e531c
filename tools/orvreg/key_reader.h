// One key as the store holds it: its values (name, type, data) and its sub-keys' names, both in
// the store's listing order (names compared without regard to case).
#ifndef ORVANTA_TOOLS_ORVREG_KEY_READER_H_
#define ORVANTA_TOOLS_ORVREG_KEY_READER_H_

#include <functional>
#include <string>
#include <vector>

#include "orvanta/platform.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/reg_file.h"

namespace orvreg {

struct KeyContents {
  std::vector<RegValue> values;
  std::vector<std::wstring> sub_keys;
};

// Opens `name` for `access` as RegOpenKeyExW does, a path that the store refuses refused alike on
// both platforms (KeyPathStatus).
LONG OpenKey(const KeyName& name, REGSAM access, HKEY* key);

// Reads `name` through the registry operations; the store's status on failure.
LONG ReadKey(const KeyName& name, KeyContents* out);

// Reads the value `value_name` of the open key `key` whole, as it stood at one moment while
// another writer changes it (platform::ReadValueWhole).
LONG QueryValue(HKEY key, const std::wstring& value_name, RegValue* out);

// Reads the one value `value_name` of `name`. ERROR_FILE_NOT_FOUND with `*key_found` true when
// the key exists but the value does not.
LONG ReadValue(const KeyName& name, const std::wstring& value_name, RegValue* out, bool* key_found);

// Reads `top` and, when `recursive`, everything below it, depth first in listing order: each key
// before its sub-keys. `visit` gets each key read; `failed` each key that could not be read, whose
// sub-keys are then left out. Either stops the walk by returning false. The result is false when
// the walk was stopped or a key failed.
bool WalkKeys(const KeyName& top, bool recursive,
              const std::function<bool(const KeyName&, const KeyContents&)>& visit,
              const std::function<bool(const KeyName&, LONG status)>& failed);

// The name of the sub-key `child` of `parent`.
KeyName SubKey(const KeyName& parent, const std::wstring& child);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_KEY_READER_H_
