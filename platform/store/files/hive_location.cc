/*
 * Works out the folder for a hive from the environment as it is at the call, caching nothing. An
 * empty folder is passed up unchanged as the sign that the user hive has no place.
 */
#include "platform/store/files/hive_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace orvanta::store {
namespace {

// Falls back to the password entry of the effective user when HOME is unset or not absolute. The
// entry's strings lie in the local buffer, so the result is copied out before it goes.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir == '/') {
    return found->pw_dir;
  }
  return std::string();
}

std::string UserConfigFolder() {
  // Only absolute paths count, as the XDG rules say; a relative one would follow the working
  // folder.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    return config;
  }
  std::string home = HomeFolder();
  // An empty home stays empty; appending to it would give "/.config" at the file system's root.
  return home.empty() ? home : home + "/.config";
}

}  // namespace

HiveLocation LocateHive(Root root) {
  bool shared = root == Root::kMachine;
  if (const char* moved = std::getenv("ORVANTA_REGISTRY"); moved != nullptr && *moved != '\0') {
    return {std::string(moved) + (shared ? "/machine" : "/user"), shared};
  }
  if (shared) return {"/var/lib/orvanta/registry/machine", true};
  std::string config = UserConfigFolder();
  return {config.empty() ? config : config + "/orvanta/registry", false};
}

const char* RootName(Root root) {
  return root == Root::kMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

}  // namespace orvanta::store
