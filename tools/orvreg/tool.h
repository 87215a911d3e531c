// orvreg: the command-line tool for the Orvanta registry store. The entry point of each platform
// (main.cc, main_windows.cc) hands it the command line as UTF-8 words.
#ifndef ORVANTA_TOOLS_ORVREG_TOOL_H_
#define ORVANTA_TOOLS_ORVREG_TOOL_H_

#include <string>
#include <vector>

namespace orvreg {

// Runs the command line `args` (without the program's name); returns the exit code.
int RunTool(std::vector<std::string> args);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_TOOL_H_
