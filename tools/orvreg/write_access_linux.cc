// The machine hive is written by root, or by the group that an installer gives its folder to
// (chgrp -R GROUP, chmod 2775: docs/administration.md, "A group of writers"). A user's own hive
// has no other writers to become.
#include <grp.h>
#include <sys/stat.h>

#include "platform/store/hive_files.h"
#include "platform/store/hive_location.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/write_access.h"

namespace orvreg {

std::string WriteAccessHint(HKEY root) {
  if (root != HKEY_LOCAL_MACHINE) return std::string();
  namespace store = orvanta::store;
  store::HiveLocation location = store::LocateHive(store::Root::kMachine);
  store::HiveFolder folder;
  std::string problem;
  LONG status = folder.Open(location, false, &problem);
  // A folder that fails the store's checks is refused to root and the writers alike.
  if (status != ERROR_FILE_NOT_FOUND && (status != ERROR_SUCCESS || folder.MayWrite())) {
    return std::string();
  }
  std::string shown = Printable(location.folder);
  struct stat info;
  if (status == ERROR_SUCCESS && fstat(folder.fd(), &info) == 0 && (info.st_mode & S_IWGRP)) {
    const group* writers = getgrgid(info.st_gid);
    std::string name = writers != nullptr ? writers->gr_name : std::to_string(info.st_gid);
    return "run it as root or as a member of the group " + Printable(name) +
           ", which the installer has given " + shown + " to";
  }
  return "run it as root, or as a member of a writers' group once the installer has given " +
         shown + " to that group (see orvreg(1), FILES)";
}

}  // namespace orvreg
