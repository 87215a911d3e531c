// A hive's folder and files on disk, opened and checked before LMDB is given them.
//
// The folder must be a real folder (not a symbolic link) owned by root or by the caller, and the
// user hive's by the caller alone; nobody else may write it, except the group that an installer
// gave the machine hive's writers (the folder's group, when the folder is group-writable). Files
// in it are checked likewise, the writers' group may own them too, and they are opened with
// openat on the checked folder, never by path.
//
//   shared (machine) hive    folder 0755; the live environment (data.mdb, lock.mdb, writers.lock)
//                            0600; what its readers open (published, published.0.mdb,
//                            published.1.mdb) 0644; with an installer's group: folder 2775, live
//                            files 0660, published files 0664 (every writer rewrites them)
//   private (user) hive      folder 0700, files 0600
//
// Nobody who may not write a hive can open a file of its live environment, so nobody who may not
// write it can hold a lock that its writers wait for (flock and fcntl read locks need only a
// descriptor that reads).
#ifndef ORVANTA_PLATFORM_STORE_FILES_HIVE_FILES_H_
#define ORVANTA_PLATFORM_STORE_FILES_HIVE_FILES_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>

#include "orvanta/platform.h"
#include "platform/files/trusted.h"
#include "platform/store/files/hive_location.h"

namespace orvanta::store {

inline constexpr char kDataFile[] = "data.mdb";
inline constexpr char kLockFile[] = "lock.mdb";
inline constexpr char kWritersLockFile[] = "writers.lock";
// The reader table of a hive: enough for every ordinary program (each process draws at most
// kReadersPerProcess from it, whatever its number of threads). A new lock file is allocated to
// exactly LMDB's size for it, a 192-byte header and 64 bytes a reader: 64 pages.
inline constexpr unsigned kMaxReaders = 4094;
inline constexpr off_t kLockFileBytes = (off_t{kMaxReaders} - 1) * 64 + 192;

// Which file an open descriptor is, to tell later whether a name still leads to it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};
FileId IdOf(const struct stat& info);

// Who opens a file of the hive, which decides the mode it is made with.
enum class OpenedBy {
  kWriters,  // the live environment: its writers alone
  kAll,      // written by the writers, read by everyone (the published page and copies)
};

// A refused check or a failed call as an error code (ERROR_ACCESS_DENIED for a check), with its
// account in `problem`.
LONG Refused(const files::Problem& p, std::string* problem);

class HiveFolder {
 public:
  HiveFolder() = default;
  ~HiveFolder();
  HiveFolder(const HiveFolder&) = delete;
  HiveFolder& operator=(const HiveFolder&) = delete;

  // Opens and checks the folder of `location`; with `create`, makes it (and its parents) when
  // missing. ERROR_FILE_NOT_FOUND when it is missing and not to be made; ERROR_ACCESS_DENIED
  // (with `problem` saying why) when it is not to be trusted, or cannot be made.
  LONG Open(const HiveLocation& location, bool create, std::string* problem);

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool shared() const { return shared_; }

  // Whether `name` exists in the folder.
  bool Has(const char* name) const;
  // Whether this process may write the hive: its live files when they exist, else the folder, to
  // make them.
  bool MayWrite() const;

  // Opens `name` in the folder with `flags` (see files::OpenFile; O_NONBLOCK is added, so that a
  // FIFO in place of a file is refused at once rather than waited on), checked as a hive file; a
  // new one gets the hive's mode for the files `by` opens. -1 with `problem` filled when it is
  // missing (error ENOENT) or refused.
  int OpenFile(const char* name, int flags, OpenedBy by, files::Problem* problem,
               bool* created = nullptr) const;

  // The mode of a new file of the hive that `by` opens.
  mode_t FileMode(OpenedBy by) const;

  // Whether the file open as `fd` (or described by `info`) may be opened by someone who may not
  // write the hive: its mode gives more than FileMode(kWriters) does.
  bool OpenToOthers(int fd) const;
  bool OpenToOthers(const struct stat& info) const;

  // Brings the folder and the live file open as `fd` to the modes of a live environment, where
  // this process may (an earlier version made the machine hive's live files readable by all).
  void RestrictToWriters(int fd) const;

  // Whether the folder's path, and the names of `files` in it, still lead to the folder and to
  // those files: false once any was replaced (a restore, a lock file made anew) since this
  // process opened them.
  struct Named {
    const char* name;
    FileId id;
  };
  bool StillLeadsTo(std::initializer_list<Named> files) const;

 private:
  files::TrustRule FileRule() const;

  int fd_ = -1;
  std::string path_;
  bool shared_ = false;
  gid_t writer_group_ = files::kNoGroup;
  FileId id_;
};

// Where this process maps the file `id` from its start (LMDB keeps the address to itself unless
// the map is fixed), or null when that cannot be told.
const char* MappingOf(FileId id);

// The path under which LMDB should open the folder (or a file) held open as `fd`, so that it
// opens exactly what was checked: "/proc/self/fd/N", or `path` where /proc is missing.
std::string PathOfDescriptor(int fd, const std::string& path);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_FILES_HIVE_FILES_H_
