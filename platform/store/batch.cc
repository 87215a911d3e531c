/*
 * Applies a list of registry changes to one hive inside a single write transaction. ApplyChanges
 * picks the hive and passes Hive::Write a lambda that runs ApplyChange on the changes in order and
 * stops at the first nonzero status. Deletes that find nothing count as success, so a list may
 * name keys already gone.
 */
#include "platform/store/batch.h"

#include "platform/store/hive.h"
#include "platform/store/key_path.h"
#include "platform/store/records.h"

namespace orvanta::store {

LONG ApplyChange(Tx& tx, const Change& change) {
  KeyPath path;
  if (LONG status = KeyPath::Parse(change.path.c_str(), &path)) return status;
  std::uint64_t key = 0;
  bool created = false;
  switch (change.kind) {
    case Change::Kind::kCreateKey:
      return tx.CreatePath(kRootKeyId, path, &key, &created);
    case Change::Kind::kDeleteTree: {
      if (path.empty()) return ERROR_ACCESS_DENIED;  // a root stays, as RegDeleteKeyW keeps it
      LONG status = tx.DeleteTree(kRootKeyId, path);
      return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    case Change::Kind::kSetValue: {
      Utf16Name name;
      if (LONG status = ParseValueName(change.name.c_str(), &name)) return status;
      if (LONG status = tx.CreatePath(kRootKeyId, path, &key, &created)) return status;
      return tx.PutValue(key, name.view(), change.type, change.data.data(), change.data.size());
    }
    case Change::Kind::kDeleteValue: {
      Utf16Name name;
      if (LONG status = ParseValueName(change.name.c_str(), &name)) return status;
      // A missing key and a missing value both give ERROR_FILE_NOT_FOUND, so both become success;
      // key is used only once Resolve has succeeded.
      LONG status = tx.Resolve(kRootKeyId, path, &key);
      if (status == ERROR_SUCCESS) status = tx.DeleteValue(key, name.view());
      return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
  }
  // Reached only when kind holds none of the enumerators, since each case returns.
  return ERROR_INVALID_PARAMETER;
}

LONG ApplyChanges(HKEY root, const std::vector<Change>& changes, std::size_t* failed) {
  if (root != HKEY_LOCAL_MACHINE && root != HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
  Hive& hive = Hive::Of(root == HKEY_LOCAL_MACHINE ? Root::kMachine : Root::kUser);
  // Declared outside the lambda to outlast it: when changes[2] fails it stays 2, and a full pass
  // leaves it at changes.size().
  std::size_t index = 0;
  LONG status = hive.Write([&](Tx& tx) {
    for (index = 0; index < changes.size(); ++index) {
      if (LONG s = ApplyChange(tx, changes[index])) return s;
    }
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS && failed != nullptr) *failed = index;
  return status;
}

}  // namespace orvanta::store
