// orvreg check on Windows: the registry there is the system's, which keeps no files of the
// library's store for the tool to verify.
#include "tools/orvreg/command.h"

namespace orvreg {

int RunCheck(const Args& /*args*/) {
  return Fail("check", kUsage,
              "the registry on Windows is the system's: it has no hive files of the store for "
              "the tool to check");
}

}  // namespace orvreg
