// Many changes to one hive in one write transaction: all of them, or none.
//
// For callers that must not leave a half-made change behind, such as an import of a whole file.
#ifndef ORVANTA_PLATFORM_STORE_BATCH_H_
#define ORVANTA_PLATFORM_STORE_BATCH_H_

#include <cstddef>
#include <string>
#include <vector>

#include "orvanta/platform.h"
#include "platform/store/tx.h"

namespace orvanta::store {

struct Change {
  enum class Kind {
    kCreateKey,    // the key at `path` and the missing keys above it
    kDeleteTree,   // the key at `path` with everything below it; a missing one is no error, a
                   // root (an empty path) is refused
    kSetValue,     // `name` = `type`, `data` in the key at `path`, created if missing
    kDeleteValue,  // `name` in the key at `path`; a missing one is no error
  };
  Kind kind;
  std::wstring path;  // below the root
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Applies `change` in the write transaction `tx`, as ApplyChanges applies each of its changes.
LONG ApplyChange(Tx& tx, const Change& change);

// Applies `changes` in order to the hive of `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) in
// one write transaction. On the first failure nothing is changed; `*failed`, when given, receives
// the index of the change that failed (the number of changes when the commit itself failed).
LONG ApplyChanges(HKEY root, const std::vector<Change>& changes, std::size_t* failed = nullptr);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_BATCH_H_
