/*
 * Applies a sequence of registry changes to one hive inside a single write transaction. Each
 * change is pulled from the source, compared with the state its predecessors left in the
 * transaction, and made only if it alters something. The first error returned from the callback
 * ends the write, and the counters kept outside it then tell the caller how far it got. The
 * overload for a vector wraps the list as a source and takes the same path.
 */
#include "platform/store/registry/batch.h"

#include <algorithm>

#include "platform/store/engine/hive.h"
#include "platform/store/hooks/testing.h"
#include "platform/store/records/records.h"
#include "platform/store/tx/key_path.h"
#include "platform/store/tx/tx.h"

namespace orvanta::store {
namespace {

// A change that is made takes the faults of the registry operations that make it on Windows
// (platform/registry_changes_windows.cc), so that a test arms the same fault on both platforms.
LONG TakeFaultsOf(Change::Kind kind) {
  switch (kind) {
    case Change::Kind::kCreateKey:
      return TakeFault(Operation::kCreateKey);
    case Change::Kind::kDeleteTree:
      return TakeFault(Operation::kDeleteKey);
    case Change::Kind::kSetValue:
      // Setting a value can involve creating its key, so an armed key-creation fault comes first.
      if (LONG fault = TakeFault(Operation::kCreateKey)) return fault;
      return TakeFault(Operation::kSetValue);
    case Change::Kind::kDeleteValue:
      return TakeFault(Operation::kDeleteValue);
  }
  return ERROR_SUCCESS;
}

// Applies `change` when it changes something, judged in `tx`, which holds the changes before it:
// the path is resolved once, for the judgement and the change alike.
LONG ApplyIfReal(Tx& tx, const Change& change, bool* made) {
  *made = false;
  KeyPath path;
  if (LONG status = KeyPath::Parse(change.path.c_str(), &path)) return status;
  std::uint64_t key = 0;
  LONG found = tx.Resolve(kRootKeyId, path, &key);
  // A missing path is an answer rather than a failure; each kind of change decides below what it
  // means.
  if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return found;
  bool exists = found == ERROR_SUCCESS;
  bool created = false;
  switch (change.kind) {
    case Change::Kind::kCreateKey:
      if (exists) return ERROR_SUCCESS;
      *made = true;
      return tx.CreatePath(kRootKeyId, path, &key, &created);
    case Change::Kind::kDeleteTree:
      if (!exists) return ERROR_SUCCESS;
      if (path.empty()) return ERROR_ACCESS_DENIED;  // a root stays, as RegDeleteKeyW keeps it
      *made = true;
      return tx.DeleteTree(kRootKeyId, path);
    case Change::Kind::kSetValue:
    case Change::Kind::kDeleteValue: {
      Utf16Name name;
      if (LONG status = ParseValueName(change.name.c_str(), &name)) return status;
      ValueView stored{};
      // When the key is missing, `key` is still 0 and must not be looked up; the value is then
      // simply absent.
      LONG status = exists ? tx.GetValue(key, name.view(), &stored) : ERROR_FILE_NOT_FOUND;
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
      bool there = status == ERROR_SUCCESS;
      if (change.kind == Change::Kind::kDeleteValue) {
        if (!there) return ERROR_SUCCESS;
        *made = true;
        return tx.DeleteValue(key, name.view());
      }
      // The four-iterator `std::equal` compares lengths as well as bytes. The same bytes under
      // another type still count as a change.
      if (there && stored.type == change.type &&
          std::equal(stored.data, stored.data + stored.size, change.data.begin(),
                     change.data.end())) {
        return ERROR_SUCCESS;
      }
      *made = true;
      // Only setting a value gets here, so deleting one under a missing path creates no keys.
      // CreatePath supplies the id that PutValue needs.
      if (!exists) {
        if (LONG s = tx.CreatePath(kRootKeyId, path, &key, &created)) return s;
      }
      return tx.PutValue(key, name.view(), change.type, change.data.data(), change.data.size());
    }
  }
  // Reached only if `kind` holds none of the enumerated values.
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

LONG ApplyChanges(HKEY root, platform::ChangeSource& source, std::size_t* made,
                  ChangesFailure* failure) {
  if (root != HKEY_LOCAL_MACHINE && root != HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
  Hive& hive = Hive::Of(root == HKEY_LOCAL_MACHINE ? Root::kMachine : Root::kUser);
  std::size_t taken = 0, count = 0;
  LONG status = hive.Write([&](Tx& tx) {
    while (const Change* change = source.Next()) {
      bool real = false;
      if (LONG s = ApplyIfReal(tx, *change, &real)) return s;
      if (real) {
        // The fault strikes after the change is already in the transaction, so it exercises the
        // undoing too. Changes that alter nothing take no fault.
        if (LONG fault = TakeFaultsOf(change->kind)) return fault;
      }
      // Counted only once the change has succeeded, so after a failure `taken` is the zero-based
      // index of the one that failed: if the second of three fails, it is 1; if only the commit
      // fails, it is 3.
      ++taken;
      count += real ? 1 : 0;
    }
    // A null from `Next` can mean the end or an error. Returning the source's status keeps a
    // half-read source from being committed.
    return source.status();
  });
  // After a failure nothing was kept, whatever `count` had reached.
  if (made != nullptr) *made = status == ERROR_SUCCESS ? count : 0;
  if (status != ERROR_SUCCESS && failure != nullptr) *failure = ChangesFailure{taken, true};
  return status;
}

LONG ApplyChanges(HKEY root, const std::vector<Change>& changes, ChangesFailure* failure) {
  platform::ListedChanges source(changes);
  // The qualified name turns off argument-dependent lookup, which would also search `platform`,
  // the namespace of `source`.
  return store::ApplyChanges(root, source, nullptr, failure);
}

}  // namespace orvanta::store
