/*
 * Refuses whatever folder is given, with a fixed reason in `why`.
 */
#include "tools/orvreg/store_folder.h"

namespace orvreg {

bool UseStoreFolder(const std::string& /*folder*/, std::string* why) {
  *why = "the registry on Windows is the system's, in no folder that the tool could be given";
  return false;
}

}  // namespace orvreg
