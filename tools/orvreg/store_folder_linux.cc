#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/orvreg/store_folder.h"

namespace orvreg {

// The store reads the variable when a hive is first opened, which is after this.
bool UseStoreFolder(const std::string& folder, std::string* why) {
  if (setenv("ORVANTA_REGISTRY", folder.c_str(), 1) == 0) return true;
  *why = std::strerror(errno);
  return false;
}

}  // namespace orvreg
