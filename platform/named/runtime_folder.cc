#include "platform/named/runtime_folder.h"

#include <unistd.h>

#include "platform/files/trusted.h"
#include "platform/named/errors.h"
#include "platform/named/testing.h"

namespace orvanta::named {
namespace {

// The folder a test put in place of the user's, or empty.
std::string& TestFolder() {
  static std::string* folder = new std::string;  // lives as long as the process
  return *folder;
}

}  // namespace

std::string RuntimeFolderPath() {
  if (!TestFolder().empty()) return TestFolder();
  return "/tmp/orvanta-" + std::to_string(geteuid());
}

int OpenRuntimeFolder(DWORD* error) {
  files::TrustRule rule;
  rule.caller_may_own = true;
  rule.exact_mode = 0700;
  files::Problem problem;
  int folder = files::OpenFolder(RuntimeFolderPath(), rule, /*create=*/true, 0700, 0700, &problem);
  if (folder < 0) *error = ErrorFromProblem(problem);
  return folder;
}

namespace testing {

void UseRuntimeFolder(const std::string& path) { TestFolder() = path; }

}  // namespace testing
}  // namespace orvanta::named
