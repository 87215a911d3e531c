// The command line comes as UTF-16 and is handed on as UTF-8; a word that UTF-8 cannot carry is
// refused. What the tool writes is UTF-8 bytes as they stand (no CR put before each LF); a console
// is told to show them as UTF-8 while the tool runs.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/tool.h"

namespace orvreg {
namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

bool IsSurrogate(wchar_t c, wchar_t first, wchar_t last) { return c >= first && c <= last; }

// `word` for a message, each half of a surrogate pair that stands alone written as \uD800; false
// when there is none.
bool ShowLoneSurrogates(std::wstring_view word, std::string* shown) {
  std::wstring marked;
  bool found = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const wchar_t c = word[i];
    if (IsSurrogate(c, 0xD800, 0xDBFF) && i + 1 < word.size() &&
        IsSurrogate(word[i + 1], 0xDC00, 0xDFFF)) {
      marked.append(word.substr(i++, 2));
    } else if (IsSurrogate(c, 0xD800, 0xDFFF)) {
      char code[8];
      const int length = std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
      marked.append(code, code + length);
      found = true;
    } else {
      marked.push_back(c);
    }
  }
  *shown = Shown(marked);
  return found;
}

// The words after the program's name as UTF-8. False, having said which, when one holds half of
// a surrogate pair alone: made U+FFFD it could name another key, value or file than the one given.
bool Utf8Words(int argc, wchar_t** argv, std::vector<std::string>* words) {
  for (int i = 1; i < argc; ++i) {
    std::string shown;
    if (ShowLoneSurrogates(argv[i], &shown)) {
      std::fprintf(stderr,
                   "orvreg: argument %d (\"%s\") is not valid UTF-16: half of a surrogate "
                   "pair stands alone in it\n",
                   i, shown.c_str());
      return false;
    }
    words->push_back(orvanta::text::ToUtf8(argv[i]));
  }
  return true;
}

}  // namespace

int RunToolWide(int argc, wchar_t** argv) {
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  const UINT code_page = GetConsoleOutputCP();
  const bool console = IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE);
  if (console) SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  int code = kUsage;
  if (Utf8Words(argc, argv, &args)) {
    code = RunTool(std::move(args));
  }
  if (console) SetConsoleOutputCP(code_page);  // the console is the caller's too
  return code;
}

}  // namespace orvreg
