#include "tools/orvreg/import_parse.h"

#include <cstdio>
#include <string>

#include "tools/orvreg/code_set.h"

namespace orvreg {

int ParseImportFile(const Args& args, std::string_view bytes, std::vector<RegChange>* changes) {
  constexpr const char* kName = "import";
  const std::string& file = args.positional[0];
  CodeSet code_set;
  RegReadOptions options;
  options.lenient = args.Has("--lenient");
  if (auto named = args.options.find("--encoding"); named != args.options.end()) {
    std::string why;
    if (!code_set.Open(named->second, &why)) return Fail(kName, kUsage, "--encoding: " + why);
    options.code_set = &code_set;
  }
  std::vector<RegWarning> warnings;
  RegParseError error;
  if (!ParseRegFile(bytes, changes, &error, options, &warnings)) {
    return Fail(kName, kFailed,
                file + ": line " + std::to_string(error.line) + ": " + error.message +
                    "; nothing was changed");
  }
  for (const RegWarning& warning : warnings) {
    std::fprintf(stderr, "orvreg %s: %s: line %zu: %s\n", kName, file.c_str(), warning.line,
                 warning.message.c_str());
  }
  return kOk;
}

}  // namespace orvreg
