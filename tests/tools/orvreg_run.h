// The tool run as a process against a temporary store, with its exit code and both outputs.
#ifndef ORVANTA_TESTS_TOOLS_ORVREG_RUN_H_
#define ORVANTA_TESTS_TOOLS_ORVREG_RUN_H_

#include <string>

#include "tests/support/temp_store.h"

namespace orvanta::testing {

struct ToolRun {
  int exit_code;  // -1 when the tool did not end normally
  std::string out;
  std::string err;
};

// Runs `TOOL --store STORE ARGS` through the shell (so ARGS is quoted as in a shell).
ToolRun RunOrvreg(const std::string& store, const std::string& args,
                  const std::string& tool = ORVREG_PATH);

// A copy of the tool in `folder`, for a child that drops root: the build tree may lie in a folder
// that only its owner can enter. Empty when it cannot be made.
std::string ToolCopyIn(const std::string& folder);

// Writes `bytes` to `path`; false when it cannot.
bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// UTF-8 text as a .reg file in UTF-16LE with a byte-order mark, as the tool writes them.
std::string Utf16File(const std::string& utf8);

class OrvregTest : public TempStoreTest {
 protected:
  ToolRun Orvreg(const std::string& args) { return RunOrvreg(store_folder(), args); }

  // Everything both hives hold, as `query --recursive` shows it.
  std::string Snapshot();

  // A file in the test's own folder (beside the store's hives).
  std::string FilePath(const std::string& name) { return store_folder() + "/" + name; }
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_TOOLS_ORVREG_RUN_H_
