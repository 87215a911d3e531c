// The tool's commands: each is a small handler in a table (see main.cc). The table says which
// options and how many arguments a command takes, so that every command checks its command line,
// answers --help and reports usage errors the same way.
#ifndef ORVANTA_TOOLS_ORVREG_COMMAND_H_
#define ORVANTA_TOOLS_ORVREG_COMMAND_H_

#include <cstddef>
#include <string>
#include <vector>

#include "tools/orvreg/key_name.h"
#include "tools/orvreg/options.h"

namespace orvreg {

// Exit codes.
inline constexpr int kOk = 0;      // done, or nothing to do
inline constexpr int kFailed = 1;  // the operation failed: not found, refused, damaged, a bad file
inline constexpr int kUsage = 2;   // the command line is wrong, as its words alone show

struct Command {
  const char* name;
  const char* synopsis;  // what follows "orvreg " in the usage line
  const char* help;
  std::vector<std::string> flags;    // options without a value
  std::vector<std::string> options;  // options followed by a value
  std::size_t min_args;
  std::size_t max_args;
  int (*run)(const Args& args);
};

// Takes `words` apart for `command` (options.h). On a usage error prints it and the command's usage
// line to standard error and returns false. With --help among the options the arguments are not
// counted: the command's help is shown instead.
bool ParseArgs(const Command& command, const std::vector<std::string>& words, Args* args);

// Prints "orvreg NAME: message" to standard error; returns `code`, for `return Fail(...)`.
int Fail(const char* command, int code, const std::string& message);

// Parses a KEY argument: a root and a path that the store would take (KeyPathProblem). On
// failure says why (a usage error) and returns false.
bool KeyArgument(const char* command, const std::string& text, KeyName* key);

int RunQuery(const Args& args);
int RunSet(const Args& args);
int RunDelete(const Args& args);
int RunExport(const Args& args);
int RunImport(const Args& args);
int RunSettings(const Args& args);
int RunDevices(const Args& args);
int RunCheck(const Args& args);
int RunWatch(const Args& args);
int RunCompleteKey(const Args& args);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_COMMAND_H_
