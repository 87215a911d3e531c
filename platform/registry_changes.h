// Changes to a root all at once, and what a configuration tool needs to know of a root and of a
// key's handle: the operations beyond the nine (platform/registry.h) that orvreg, installers and
// the key object's removals use. The library exports them for orvreg alone (admin/export.h).
//
// On Linux a set of changes is one LMDB transaction. The system registry has none that every
// Windows (and Wine) offers, so there each change is applied in turn after what it will change is
// noted, and the first failure puts back every change made before it. Either way a set that fails
// leaves the registry as it was, but for one case that only Windows has and that the caller is
// told of (ChangesFailure::undone): a put-back that itself fails.
#ifndef ORVANTA_PLATFORM_REGISTRY_CHANGES_H_
#define ORVANTA_PLATFORM_REGISTRY_CHANGES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "admin/export.h"
#include "orvanta/platform.h"

namespace orvanta::platform {

// One change, named by its key's path below a root.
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

// How a set of changes failed.
struct ChangesFailure {
  // The change that failed: its index in the list, or the number of changes taken before it from
  // a source; all of them when the source or the commit failed after the last.
  std::size_t index = 0;
  // Whether the root was left as it was. Always so on Linux, where a set that fails is a
  // transaction never committed. On Windows false when a change made before the failure (or the
  // failed one, part made) could not be put back: every other one still was, but the root now
  // holds part of the set, and DescribeLastFailure(root) names what was not put back.
  bool undone = true;
};

// Applies `changes` in order to `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER), all of them or
// none. A failure returns the failing change's code, and `*failure`, when given, says which change
// it was and whether everything made before it was put back. Bad input (an empty path component,
// a key name over 255 characters, a value name over 16,383) is a failure of its change, as it is
// of the registry operations.
ORVANTA_ADMIN_API LSTATUS ApplyChanges(HKEY root, const std::vector<Change>& changes,
                                       ChangesFailure* failure = nullptr);

// Hands ApplyChanges its changes one at a time, for a set too large to be held at once: an import
// reads its file again while the file's changes are applied.
class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // The next change, good until the next call; null after the last, or when the source cannot
  // give the next one.
  virtual const Change* Next() = 0;
  // Once Next has returned null: ERROR_SUCCESS when the changes ran out, else why the source
  // stopped. ApplyChanges then fails with it as a change would, the changes taken so far put back.
  virtual LSTATUS status() const = 0;
};

// The changes of a list, as a source.
class ListedChanges final : public ChangeSource {
 public:
  explicit ListedChanges(const std::vector<Change>& changes) : changes_(changes) {}
  const Change* Next() override { return taken_ < changes_.size() ? &changes_[taken_++] : nullptr; }
  LSTATUS status() const override { return ERROR_SUCCESS; }

 private:
  const std::vector<Change>& changes_;
  std::size_t taken_ = 0;
};

// Applies the changes of `source` in order to `root`, all of them or none, as the list form does,
// but makes only those that change something: a value set to the type and data it has, a key made
// that exists and a deletion of something absent are passed over, each judged against what the
// changes before it left. `*made`, when given, receives how many were made (none on a failure,
// which `*failure` describes as the list form's does).
ORVANTA_ADMIN_API LSTATUS ApplyChanges(HKEY root, ChangeSource& source, std::size_t* made,
                                       ChangesFailure* failure = nullptr);

// ERROR_SUCCESS when this process may change `root`, else why not (ERROR_ACCESS_DENIED).
ORVANTA_ADMIN_API LSTATUS CheckWritable(HKEY root);

// ERROR_SUCCESS when the open key `key` (a handle that an open or create returned, not a root) was
// opened with every one of `rights`, ERROR_ACCESS_DENIED when not, ERROR_INVALID_HANDLE for what
// is no such handle. A set of changes opens the keys it changes itself, so code that changes a
// key through one on behalf of a handle asks the handle first, as each operation on it would.
ORVANTA_ADMIN_API LSTATUS CheckGranted(HKEY key, REGSAM rights);

// What went wrong the last time `root` could not be opened or changed, for people to read, beyond
// the error code; empty when there is nothing more to say. On Windows, after a set of changes
// that was not undone, what it could not put back.
ORVANTA_ADMIN_API std::string DescribeLastFailure(HKEY root);

}  // namespace orvanta::platform

#endif  // ORVANTA_PLATFORM_REGISTRY_CHANGES_H_
