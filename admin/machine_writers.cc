// Who else may write the machine hive: root, and the group that an installer gives its folder to
// when it makes the folder group-writable (hive_files.h).
#include <sys/stat.h>

#include <string>

#include "admin/admin.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"

namespace orvanta::admin {

MachineWriters FindMachineWriters() {
  MachineWriters writers;
  store::HiveLocation location = store::LocateHive(store::Root::kMachine);
  writers.folder = location.folder;
  store::HiveFolder folder;
  std::string problem;
  LONG status = folder.Open(location, false, &problem);
  // A folder that fails the store's checks is refused to root and the writers alike.
  if (status != ERROR_FILE_NOT_FOUND && (status != ERROR_SUCCESS || folder.MayWrite())) {
    return writers;
  }
  writers.others_may = true;
  struct stat info;
  if (status == ERROR_SUCCESS && fstat(folder.fd(), &info) == 0 && (info.st_mode & S_IWGRP)) {
    writers.group = static_cast<unsigned>(info.st_gid);
  }
  return writers;
}

}  // namespace orvanta::admin
