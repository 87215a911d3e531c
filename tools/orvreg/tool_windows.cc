// The command line comes as UTF-16 and is handed on as UTF-8. What the tool writes is UTF-8 bytes
// as they stand (no CR put before each LF); a console is told to show them as UTF-8 while the tool
// runs.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "registry/process_strings.h"
#include "tools/orvreg/tool.h"

namespace orvreg {
namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

int RunToolWide(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(orvanta::text::ToUtf8(argv[i]));
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  const UINT code_page = GetConsoleOutputCP();
  const bool console = IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE);
  if (console) SetConsoleOutputCP(CP_UTF8);
  // The tool holds the library's objects, where no DllMain runs: it attaches them itself.
  orvanta::registry::OnLibraryLoad();
  int code = RunTool(std::move(args));
  std::fflush(nullptr);
  orvanta::registry::OnLibraryUnload();
  if (console) SetConsoleOutputCP(code_page);  // the console is the caller's too
  return code;
}

}  // namespace orvreg
