/*
 * Turns a failed registry status into a line on standard error that names the key, the reason in
 * words and the number. ReportStoreError takes the words from ExplainStatus, then asks HiveProblem
 * about the key's root and prints a second line if there is an answer.
 */
#include "tools/orvreg/store_error.h"

#include <cstdio>
#include <string>

#include "platform/registry_changes.h"
#include "tools/orvreg/printable.h"

namespace orvreg {

const char* ExplainStatus(LONG status) {
  switch (status) {
    case ERROR_FILE_NOT_FOUND:
      return "no such key";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_BAD_PATHNAME:
      return "a key name in the path is empty";
    case ERROR_INVALID_PARAMETER:
      return "a name is too long";
    case ERROR_BADDB:
      return "the hive is damaged or of an unknown format";
    case ERROR_DISK_FULL:
      return "the hive is full";
    case ERROR_KEY_DELETED:
      return "the key was deleted meanwhile";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "out of memory";
    // The number printed beside these words still tells such statuses apart.
    default:
      return "the store failed";
  }
}

std::string HiveProblem(HKEY root) { return orvanta::platform::DescribeLastFailure(root); }

void ReportStoreError(const KeyName& key, LONG status) {
  std::string name = Shown(FullName(key));
  std::fprintf(stderr, "orvreg: %s: %s (error %d)\n", name.c_str(), ExplainStatus(status),
               static_cast<int>(status));
  std::string problem = HiveProblem(key.root);
  // A key that is not there is explained in full by the first line.
  if (!problem.empty() && status != ERROR_FILE_NOT_FOUND) {
    std::fprintf(stderr, "orvreg: %s\n", problem.c_str());
  }
}

}  // namespace orvreg
