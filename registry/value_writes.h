// Several values of one key written (or removed, with whole sub-keys) together, as one set of
// changes (platform/registry_changes.h): all of them or none, and one commit (so one publication
// of the machine hive) for all of them. On Linux the set is one transaction, and no reader sees
// part of it. The system's registry on Windows has no transaction: there the changes are made in
// turn, a reader may see part of them, and the first failure puts back those made before it.
#ifndef ORVANTA_REGISTRY_VALUE_WRITES_H_
#define ORVANTA_REGISTRY_VALUE_WRITES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orvanta/afx.h"
#include "orvanta/platform.h"
#include "orvanta/regkey.h"
#include "platform/registry_changes.h"
#include "registry/value_io.h"

namespace orvanta::registry {

class ValueWrites {
 public:
  // Values of the key `path` below `root`; Apply makes it, and the keys above it, when missing.
  ValueWrites(HKEY root, std::wstring path);

  // Values of the key `sub_key` below the key that `key` names (the key itself for an empty or
  // null one); none for an object that names no key.
  static std::optional<ValueWrites> Below(const CKRegKey& key, const wchar_t* sub_key);

  // Each stores its value as the key object's write of the same name does.
  void Str(const wchar_t* name, const wchar_t* text);
  void Int(const wchar_t* name, int value);
  void Double(const wchar_t* name, double value);
  void MultiStr(const wchar_t* name, const CStringArray& list);
  void Bin(const wchar_t* name, const void* data, std::size_t size);

  // Removes the value `name` (the unnamed one for a null or empty name), or the sub-key `sub_key`
  // (a name or a path below the key; a null or empty one names the key itself) with everything
  // below it. One that is missing by then is no failure.
  void Remove(const wchar_t* name);
  void RemoveTree(const wchar_t* sub_key);

  // Makes them all, or none: ERROR_SUCCESS, or the code of the change that failed.
  LSTATUS Apply() const;

 private:
  void Add(const wchar_t* name, DWORD type, Bytes data);

  HKEY root_;
  std::wstring path_;
  std::vector<platform::Change> changes_;
};

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_VALUE_WRITES_H_
