// orvreg import FILE: a .reg file, all of it or nothing.
#include <string>

#include "tools/orvreg/command.h"
#include "tools/orvreg/file_io.h"
#include "tools/orvreg/import_apply.h"
#include "tools/orvreg/import_parse.h"
#include "tools/orvreg/reg_file.h"

namespace orvreg {
namespace {

constexpr const char* kName = "import";

}  // namespace

int RunImport(const Args& args) {
  // Refused before the file is opened, so wrong usage is reported even when the file cannot be
  // read.
  if (args.Has("--json") && !args.Has("--dry-run")) {
    return Fail(kName, kUsage, "--json lists the changes of a dry run; it needs --dry-run");
  }
  const std::string& name = args.positional[0];
  std::string bytes, why;
  if (!ReadWholeFile(name, kMaxRegFileBytes, &bytes, &why)) {
    return Fail(kName, kFailed, name + ": " + why);
  }
  // Declared after `bytes`, of which it keeps only a view, so the text outlives it.
  ImportFile file;
  // A nonzero code means that Open has already printed the reason.
  if (int code = file.Open(args, bytes)) return code;
  return ApplyImport(file, {args.Has("--dry-run"), args.Has("--json")});
}

}  // namespace orvreg
