// The tool run as a process against a temporary store, with its exit code and both outputs.
#ifndef ORVANTA_TESTS_TOOLS_ORVREG_RUN_H_
#define ORVANTA_TESTS_TOOLS_ORVREG_RUN_H_

#include <string>

#if defined(_WIN32)
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "orvanta/platform.h"
#endif
#include "tests/support/temp_store.h"

namespace orvanta::testing {

struct ToolRun {
  int exit_code;  // -1 when the tool did not end normally
  std::string out;
  std::string err;
};

#if defined(_WIN32)
// Runs the tool on the scratch keys of this test (TempStoreTest) with ARGS quoted as in a POSIX
// shell: '...', "..." (with \", \\ and $(printf '...')), a backslash before a character, and
// < FILE for the standard input. Anything else a shell would do there (pipes, other commands) is
// refused as a failure of the test.
ToolRun RunOrvreg(const std::string& args);

// Runs the tool as above with `words` for its command line, each reaching it as it stands (UTF-16
// that no UTF-8 could carry among them), and the standard input empty.
ToolRun RunOrvreg(const std::vector<std::wstring>& words);

// The tool started as RunOrvreg starts it, its outputs gathered as they come.
class ToolProcess {
 public:
  explicit ToolProcess(const std::string& args);
  explicit ToolProcess(const std::vector<std::wstring>& words);
  ~ToolProcess();  // ends the tool if it still runs
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // The next line the tool writes to its standard output (error), without its end; empty when
  // none comes in 30 seconds.
  std::string OutLine() { return Line(&out_); }
  std::string ErrLine() { return Line(&err_); }

  // Waits for the tool to end: its exit code and what is left of both outputs.
  ToolRun Wait();

 private:
  struct Output {
    HANDLE pipe = nullptr;
    std::thread reader;
    std::string text;  // read and not taken yet
    bool closed = false;
  };
  void Start(const std::vector<std::wstring>& words, const std::string& input);
  std::string Line(Output* output);

  HANDLE process_ = nullptr;
  std::mutex mutex_;
  std::condition_variable arrived_;
  Output out_, err_;
};
#else
// Runs `TOOL --store STORE ARGS` through the shell (so ARGS is quoted as in a shell); without
// --store when STORE is empty, for a test that places the hives itself.
ToolRun RunOrvreg(const std::string& store, const std::string& args,
                  const std::string& tool = ORVREG_PATH);

// A copy of the tool in `folder`, for a child that drops root: the build tree may lie in a folder
// that only its owner can enter. Empty when it cannot be made.
std::string ToolCopyIn(const std::string& folder);
#endif

// Writes `bytes` to `path`; false when it cannot.
bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// UTF-8 text as a .reg file in UTF-16LE with a byte-order mark, as the tool writes them.
std::string Utf16File(const std::string& utf8);

class OrvregTest : public TempStoreTest {
 protected:
#if defined(_WIN32)
  OrvregTest();
  ~OrvregTest() override;
#endif

  ToolRun Orvreg(const std::string& args);

  // Everything both hives hold, as `query --recursive` shows it.
  std::string Snapshot();

  // A file in the test's own folder (on Linux beside the store's hives).
  std::string FilePath(const std::string& name);

#if defined(_WIN32)
 private:
  std::string files_;  // a temporary folder made for the test; empty when none could be
#endif
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_TOOLS_ORVREG_RUN_H_
