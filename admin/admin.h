// The library's face for orvreg alone: what an administrator's tool asks of the store beyond the
// registry calls (platform/registry.h and the headers it names), as data the tool words itself.
// Applications use include/orvanta/; nothing here is installed or promised to them, and what it
// exports is marked ORVANTA_ADMIN_API (admin/export.h).
//
// Each operation answers for the hive of HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER. Failures are
// results, with the reason in words where the tool prints one.
#ifndef ORVANTA_ADMIN_ADMIN_H_
#define ORVANTA_ADMIN_ADMIN_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/export.h"
#include "orvanta/platform.h"

namespace orvanta::admin {

#if !defined(_WIN32)

// Checking a hive's files byte by byte, without opening them through LMDB, which would trust what
// they say. The registry on Windows is the system's and has no such files.

// One thing wrong in a file. It names the key it belongs to when that key's path can be rebuilt,
// else only the page it was found on.
struct Damage {
  bool at_key = false;
  std::wstring key;  // with at_key: the path below the root, names as written ("" the root)
  bool at_value = false;
  std::wstring value;                 // with at_value: the value's name, as written
  std::optional<std::uint64_t> page;  // where it was found, when one page holds it
  std::string what;                   // what is wrong, in words (ASCII)
};

// One file of a hive: the live data file, or the machine hive's current published copy.
struct FileCheck {
  enum class Outcome {
    kChecked,      // read and verified: the counts and damages below
    kWritersOnly,  // the live file, readable by the hive's writers alone; its copy is checked
    kUnreadable,   // it cannot be read or trusted: `problem`
  };
  Outcome outcome = Outcome::kChecked;
  std::string path;
  std::string problem;
  bool lmdb = false;         // an LMDB data file (a valid meta page)
  bool empty = false;        // holds no records: a hive not laid out yet
  bool incomplete = false;   // memory ran out, so the check stopped early
  std::uint32_t format = 0;  // the format record's version, 0 when there is none
  std::uint64_t pages = 0;   // pages of the main tree
  std::uint64_t records = 0;
  std::uint64_t keys = 0;
  std::uint64_t values = 0;
  std::vector<Damage> damages;

  bool clean() const { return damages.empty() && !incomplete; }
};

struct HiveCheck {
  enum class Found {
    kNoPlace,       // no folder can be placed for it (no home folder)
    kNoFolder,      // its folder does not exist
    kFolderFailed,  // its folder cannot be opened or fails the store's checks: `problem`
    kFolder,        // `files` holds each file found, in the order checked (none: nothing stored)
  };
  Found found = Found::kNoPlace;
  std::string folder;
  std::string problem;
  std::vector<FileCheck> files;
  // When the live file and the published copy were both checked and one is damaged while the
  // other is clean: which one holds the hive, and how new it is, for whoever has to restore it.
  std::string intact;
};

ORVANTA_ADMIN_API HiveCheck CheckHive(HKEY root);

// Who may write the machine hive, to tell a process that was refused how to become one of them.
struct MachineWriters {
  // The folder opens (or does not exist yet) and this process is not one of its writers, so
  // another account would fare better. False when this process may write, or when the folder
  // fails the store's checks, which refuses everyone.
  bool others_may = false;
  std::string folder;
  std::optional<unsigned> group;  // the group that the folder is writable by, when it is
};

ORVANTA_ADMIN_API MachineWriters FindMachineWriters();

#endif  // !defined(_WIN32)

// Waiting for a change below a key: on Linux inotify on the hive's files, on Windows
// RegNotifyChangeKeyValue. Neither polls in a loop. The caller gives what tells it to stop, which
// stays its own: on Linux a file descriptor that becomes readable, on Windows an event.
#if defined(_WIN32)
using StopSignal = HANDLE;
#else
using StopSignal = int;
#endif

class ChangeWatch {
 public:
  enum class Wake {
    kChanged,     // read the key again
    kStop,        // the stop signal came
    kCannotWait,  // waiting cannot go on; the reason is given
  };

  // Begins to watch the key at `path` below `root`, with everything below it: what a read from
  // now on sees is what the first wake compares with. Null, with the reason in `why`, when
  // nothing can be watched.
  ORVANTA_ADMIN_API static std::unique_ptr<ChangeWatch> Start(HKEY root, const std::wstring& path,
                                                              StopSignal stop, std::string* why);
  ORVANTA_ADMIN_API ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Sleeps until what a read of the key sees may differ from the last read, or until `stop`.
  ORVANTA_ADMIN_API Wake Wait(std::string* why);

  // Says how the read after a wake went: `read` false when the key could not be read yet, so
  // that it is read again soon.
  ORVANTA_ADMIN_API void Read(bool read);

 private:
  struct State;
  explicit ChangeWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Every named setting of the library with its effective value, read as its getter would read it
// but without the getter's side effects (no default written back, no key created).
struct SettingShown {
  std::string function;                    // the exported function that reads it
  std::optional<std::wstring> value;       // none when the getter would hand out no value
  bool stored = false;                     // the value is the stored one, not a default
  std::wstring key;                        // its key's full name
  std::optional<std::wstring> value_name;  // none for a setting that is a key's presence
};

ORVANTA_ADMIN_API std::vector<SettingShown> ShowSettings();

}  // namespace orvanta::admin

#endif  // ORVANTA_ADMIN_ADMIN_H_
