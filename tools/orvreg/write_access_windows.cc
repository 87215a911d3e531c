// The machine's settings are the administrators' to change; a user's own are the user's.
#include "tools/orvreg/write_access.h"

namespace orvreg {

std::string WriteAccessHint(HKEY root) {
  if (root != HKEY_LOCAL_MACHINE) return std::string();
  return "run it as an administrator (from an elevated prompt)";
}

}  // namespace orvreg
