/*
 * Keeps a view of the import file's bytes with the options for reading them, and starts a new pass
 * over them at each Read. Open comes first, as it sets what the others use. Checked then judges
 * the finished first pass: an error refuses the file, while warnings are printed and let it go on.
 */
#include "tools/orvreg/import_parse.h"

#include <cstdio>

namespace orvreg {
namespace {

constexpr const char* kName = "import";

}  // namespace

int ImportFile::Open(const Args& args, std::string_view bytes) {
  name_ = args.positional[0];
  label_ = name_ == "-" ? "standard input" : name_;
  bytes_ = bytes;
  options_.lenient = args.Has("--lenient");
  if (auto named = args.options.find("--encoding"); named != args.options.end()) {
    std::string why;
    if (!code_set_.Open(named->second, &why)) return Fail(kName, kUsage, "--encoding: " + why);
    // Points into this object, which must therefore stay in place while its readers are used.
    options_.code_set = &code_set_;
  }
  return kOk;
}

RegReader ImportFile::Read(std::vector<RegWarning>* warnings) const {
  return RegReader(bytes_, options_, warnings);
}

int ImportFile::Checked(const RegReader& reader, const std::vector<RegWarning>& warnings) const {
  if (const RegParseError* error = reader.error()) {
    return Fail(kName, kFailed,
                name_ + ": line " + std::to_string(error->line) + ": " + error->message +
                    "; nothing was changed");
  }
  for (const RegWarning& warning : warnings) {
    std::fprintf(stderr, "orvreg %s: %s: line %zu: %s\n", kName, name_.c_str(), warning.line,
                 warning.message.c_str());
  }
  return kOk;
}

}  // namespace orvreg
