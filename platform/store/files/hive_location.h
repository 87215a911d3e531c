// Where the two hives live.
//
// The machine hive is /var/lib/orvanta/registry/machine, the user hive
// $XDG_CONFIG_HOME/orvanta/registry (~/.config/orvanta/registry). ORVANTA_REGISTRY=DIR moves both,
// to DIR/machine and DIR/user, for tests, containers and portable installs. The environment is
// read when a hive is first opened, so a program may set it before its first call.
#ifndef ORVANTA_PLATFORM_STORE_FILES_HIVE_LOCATION_H_
#define ORVANTA_PLATFORM_STORE_FILES_HIVE_LOCATION_H_

#include <string>

namespace orvanta::store {

enum class Root { kUser = 0, kMachine = 1 };
inline constexpr int kRootCount = 2;

struct HiveLocation {
  std::string folder;  // the LMDB environment's folder; empty when it cannot be placed
  bool shared;         // the machine hive: readable by everyone, writable by its owner
};

HiveLocation LocateHive(Root root);

const char* RootName(Root root);  // "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE"

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_FILES_HIVE_LOCATION_H_
