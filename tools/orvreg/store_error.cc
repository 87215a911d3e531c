/*
 * Turns a failed registry status into one line on standard error. ReportStoreError adds the
 * command and key to what StatusText builds, which starts from ExplainStatus's fixed words and
 * appends details found through the root. The status must therefore come from an operation on that
 * same root.
 */
#include "tools/orvreg/store_error.h"

#include <cstdio>
#include <string>

#include "platform/registry_changes.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/write_access.h"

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
    // StatusText appends the number, so statuses that share these words can still be told apart.
    default:
      return "the store failed";
  }
}

// With no account from the hive, ERROR_FILE_NOT_FOUND gives "no such key (error 2)".
std::string StatusText(HKEY root, LONG status) {
  std::string text = ExplainStatus(status);
  // A key that is missing needs no account; what the hive told of an earlier failure would mislead.
  std::string problem =
      status != ERROR_FILE_NOT_FOUND ? orvanta::platform::DescribeLastFailure(root) : "";
  if (!problem.empty()) text += ": " + Printable(problem);
  text += " (error " + std::to_string(status) + ")";
  // Only a denied access asks for the hint, and an empty one leaves the message ending with the
  // code.
  std::string hint = status == ERROR_ACCESS_DENIED ? WriteAccessHint(root) : "";
  return hint.empty() ? text : text + "; " + hint;
}

void ReportStoreError(const char* command, const KeyName& key, LONG status) {
  std::fprintf(stderr, "orvreg %s: %s: %s\n", command, Shown(FullName(key)).c_str(),
               StatusText(key.root, status).c_str());
}

}  // namespace orvreg
