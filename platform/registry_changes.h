// Changes to a root all at once, and what a configuration tool needs to know of a root: the
// operations beyond the nine (platform/registry.h) that orvreg and installers use.
//
// On Linux a set of changes is one LMDB transaction. The system registry has none that every
// Windows (and Wine) offers, so there each change is applied in turn after what it will change is
// noted, and the first failure puts back every change made before it: either way, a set that fails
// leaves the registry as it was.
#ifndef ORVANTA_PLATFORM_REGISTRY_CHANGES_H_
#define ORVANTA_PLATFORM_REGISTRY_CHANGES_H_

#include <cstddef>
#include <string>
#include <vector>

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

// Applies `changes` in order to `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER), all of them or
// none. On the first failure nothing is left changed; `*failed`, when given, receives the index of
// the change that failed (the number of changes when the commit itself failed). Bad input (an
// empty path component, a key name over 255 characters, a value name over 16,383) is a failure of
// its change, as it is of the registry operations.
LSTATUS ApplyChanges(HKEY root, const std::vector<Change>& changes, std::size_t* failed = nullptr);

// Hands ApplyChanges its changes one at a time, for a set too large to be held at once: an import
// reads its file again while the file's changes are applied.
class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // The next change, good until the next call; null after the last.
  virtual const Change* Next() = 0;
};

// The changes of a list, as a source.
class ListedChanges final : public ChangeSource {
 public:
  explicit ListedChanges(const std::vector<Change>& changes) : changes_(changes) {}
  const Change* Next() override { return taken_ < changes_.size() ? &changes_[taken_++] : nullptr; }

 private:
  const std::vector<Change>& changes_;
  std::size_t taken_ = 0;
};

// Applies the changes of `source` in order to `root`, all of them or none, as the list form does,
// but makes only those that change something: a value set to the type and data it has, a key made
// that exists and a deletion of something absent are passed over, each judged against what the
// changes before it left. `*made`, when given, receives how many were made. On a failure
// `*failed`, when given, receives the number of changes taken before the one that failed (all of
// them when the commit failed), and nothing is left changed.
LSTATUS ApplyChanges(HKEY root, ChangeSource& source, std::size_t* made,
                     std::size_t* failed = nullptr);

// ERROR_SUCCESS when this process may change `root`, else why not (ERROR_ACCESS_DENIED).
LSTATUS CheckWritable(HKEY root);

// What went wrong the last time `root` could not be opened or changed, for people to read, beyond
// the error code; empty when there is nothing more to say.
std::string DescribeLastFailure(HKEY root);

}  // namespace orvanta::platform

#endif  // ORVANTA_PLATFORM_REGISTRY_CHANGES_H_
