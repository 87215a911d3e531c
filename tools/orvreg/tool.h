// orvreg: the command-line tool for the Orvanta registry store. The entry point of each platform
// (main.cc, main_windows.cc) hands it the command line.
#ifndef ORVANTA_TOOLS_ORVREG_TOOL_H_
#define ORVANTA_TOOLS_ORVREG_TOOL_H_

#include <string>
#include <vector>

namespace orvreg {

// Runs the command line `args` (without the program's name); returns the exit code.
int RunTool(std::vector<std::string> args);

#if defined(_WIN32)
// Runs wmain's command line (with the program's name) as the tool: the words converted to UTF-8,
// the standard streams made binary and a console shown UTF-8, the library's objects attached.
int RunToolWide(int argc, wchar_t** argv);
#endif

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_TOOL_H_
