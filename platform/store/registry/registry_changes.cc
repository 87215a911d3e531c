// The configuration tool's operations over the store: a set of changes is one write transaction,
// and a handle's rights are those it was opened with.
#include "platform/registry_changes.h"

#include <exception>

#include "platform/store/engine/hive.h"
#include "platform/store/registry/batch.h"
#include "platform/store/registry/handles.h"
#include "platform/store/registry/registry_calls.h"

namespace orvanta::platform {
namespace {

bool IsRoot(HKEY root) { return root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER; }

store::Hive& HiveOf(HKEY root) {
  return store::Hive::Of(root == HKEY_LOCAL_MACHINE ? store::Root::kMachine : store::Root::kUser);
}

}  // namespace

LSTATUS ApplyChanges(HKEY root, const std::vector<Change>& changes, ChangesFailure* failure) {
  return store::NoThrow([&] { return store::ApplyChanges(root, changes, failure); });
}

LSTATUS ApplyChanges(HKEY root, ChangeSource& source, std::size_t* made, ChangesFailure* failure) {
  return store::NoThrow([&] { return store::ApplyChanges(root, source, made, failure); });
}

LSTATUS CheckWritable(HKEY root) {
  if (!IsRoot(root)) return ERROR_INVALID_HANDLE;
  return store::NoThrow([&] { return HiveOf(root).CheckWritable(); });
}

LSTATUS CheckGranted(HKEY key, REGSAM rights) {
  if (IsRoot(key)) return ERROR_INVALID_HANDLE;
  store::HandleRef handle = store::LookupHandle(key);
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  return (handle->access & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::string DescribeLastFailure(HKEY root) {
  if (!IsRoot(root)) return {};
  try {
    return HiveOf(root).Problem();
  } catch (const std::exception&) {
    return {};  // no memory for the text: only the error code is left to say
  }
}

}  // namespace orvanta::platform
