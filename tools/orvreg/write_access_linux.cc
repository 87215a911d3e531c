// The machine hive is written by root, or by the group that an installer gives its folder to
// (chgrp -R GROUP, chmod 2775: docs/administration.md, "A group of writers"). A user's own hive
// has no other writers to become.
#include <grp.h>

#include "admin/admin.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/write_access.h"

namespace orvreg {

std::string WriteAccessHint(HKEY root) {
  if (root != HKEY_LOCAL_MACHINE) return std::string();
  orvanta::admin::MachineWriters writers = orvanta::admin::FindMachineWriters();
  if (!writers.others_may) return std::string();
  std::string shown = Printable(writers.folder);
  if (writers.group) {
    const group* members = getgrgid(*writers.group);
    std::string name = members != nullptr ? members->gr_name : std::to_string(*writers.group);
    return "run it as root or as a member of the group " + Printable(name) +
           ", which the installer has given " + shown + " to";
  }
  return "run it as root, or as a member of a writers' group once the installer has given " +
         shown + " to that group (see orvreg(1), FILES)";
}

}  // namespace orvreg
