// The tool's commands: each is a small handler in a table (see main.cc).
#ifndef ORVANTA_TOOLS_ORVREG_COMMAND_H_
#define ORVANTA_TOOLS_ORVREG_COMMAND_H_

#include <string>
#include <vector>

namespace orvreg {

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;  // not found, refused, bad input
inline constexpr int kUsage = 2;

struct Command {
  const char* name;
  const char* synopsis;
  const char* help;
  int (*run)(const std::vector<std::string>& args);
};

int RunQuery(const std::vector<std::string>& args);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_COMMAND_H_
