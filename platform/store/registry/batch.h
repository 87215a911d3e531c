// Many changes to one hive in one write transaction: all of them, or none.
//
// For callers that must not leave a half-made change behind, such as an import of a whole file.
#ifndef ORVANTA_PLATFORM_STORE_REGISTRY_BATCH_H_
#define ORVANTA_PLATFORM_STORE_REGISTRY_BATCH_H_

#include <cstddef>
#include <vector>

#include "orvanta/platform.h"
#include "platform/registry_changes.h"

namespace orvanta::store {

// The changes of platform/registry_changes.h, applied here in one write transaction.
using Change = platform::Change;
using ChangesFailure = platform::ChangesFailure;

// Applies `changes` in order to the hive of `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) in
// one write transaction. On the first failure nothing is changed; `*failure`, when given, receives
// the index of the change that failed (the number of changes when the commit itself failed), and
// says that it was all undone, as an abandoned transaction always is.
LONG ApplyChanges(HKEY root, const std::vector<Change>& changes, ChangesFailure* failure = nullptr);

// The same for the changes of `source`, making only those that change something, and failing
// with the source's status when it stops on an error (platform/registry_changes.h); `*made`
// receives how many were made.
LONG ApplyChanges(HKEY root, platform::ChangeSource& source, std::size_t* made,
                  ChangesFailure* failure = nullptr);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_REGISTRY_BATCH_H_
