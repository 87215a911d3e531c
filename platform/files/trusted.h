// Folders and files that a program may trust: what another user could have prepared or can still
// change is refused, never followed or repaired.
//
// A trusted folder or file is not a symbolic link, is of the kind expected (a directory, a regular
// file), has an owner that the rule allows, and is writable by nobody else: not by others, and by
// its group only when that group is the one an installer chose for the writers. Checks run on
// descriptors (opened with O_NOFOLLOW, and files with openat on their checked folder), so nothing
// can be swapped between a check and its use; modes are set with fchmod, never by path.
#ifndef ORVANTA_PLATFORM_FILES_TRUSTED_H_
#define ORVANTA_PLATFORM_FILES_TRUSTED_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace orvanta::files {

inline constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

struct TrustRule {
  bool root_may_own = false;    // owned by root (uid 0)
  bool caller_may_own = false;  // owned by the effective user
  gid_t writer_group = kNoGroup;  // a group that may write it (the installer's), or kNoGroup
  bool writer_group_may_own = false;  // and whose members may own it (files, never the folder)
  mode_t exact_mode = 0;  // when set, the permission bits must be exactly these (0700: private)
};

// Why a file or folder is refused, for people to read, or an empty text when it is trusted.
struct Problem {
  int error = 0;     // the errno of a call that failed, or 0 when the check itself refused
  std::string text;  // "PATH: what is wrong"
};

// Whether `info` of `path` meets `rule` for a folder (`directory`) or a regular file. Fills
// `problem` and returns false when it does not.
bool MeetsRule(const struct stat& info, bool directory, const TrustRule& rule,
               const std::string& path, Problem* problem);

// Opens folder `path` read-only (close-on-exec) and checks it against `rule`. A symbolic link as
// its last component is refused; the folders above it are resolved as usual. With `create`, a
// missing folder is made with `mode` (and its missing parents with `parent_mode`), and a folder
// this call made gets exactly `mode` whatever the umask. Returns the descriptor, or -1 with
// `problem` filled (error ENOENT when it is missing and not to be made).
int OpenFolder(const std::string& path, const TrustRule& rule, bool create, mode_t mode,
               mode_t parent_mode, Problem* problem);

// Opens folder `name` in the checked folder `parent` (whose path is `parent_path`, for messages)
// as OpenFolder does, without resolving any path again: with `create` a missing one is made with
// exactly `mode`.
int OpenSubfolder(int parent, const std::string& parent_path, const char* name,
                  const TrustRule& rule, bool create, mode_t mode, Problem* problem);

// Opens `name` in the checked folder `folder` (whose path is `folder_path`, for messages) with
// `flags` (O_NOFOLLOW and O_CLOEXEC are added; with O_CREAT a new file gets exactly `mode`), and
// checks the file against `rule`; a new file in a writers' group's care is given to that group.
// O_NONBLOCK may be passed so that a FIFO planted in place of the
// file cannot hang the open. Returns the descriptor, or -1 with `problem` filled (error ENOENT
// when it is missing and O_CREAT was not given). `*created` tells whether this call made it.
int OpenFile(int folder, const std::string& folder_path, const char* name, int flags, mode_t mode,
             const TrustRule& rule, Problem* problem, bool* created = nullptr);

}  // namespace orvanta::files

#endif  // ORVANTA_PLATFORM_FILES_TRUSTED_H_
