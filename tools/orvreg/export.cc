// orvreg export [--encoding NAME] KEY FILE: a key and everything below it as a .reg file.
#include <string>
#include <vector>

#include "tools/orvreg/code_set.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/file_io.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/key_reader.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/reg_file.h"
#include "tools/orvreg/store_error.h"

namespace orvreg {
namespace {

constexpr const char* kName = "export";

}  // namespace

int RunExport(const Args& args) {
  KeyName top;
  if (!KeyArgument(kName, args.positional[0], &top)) return kUsage;
  const std::string& file = args.positional[1];
  std::string why;
  // Without --encoding, UTF-16LE.
  CodeSet code_set;
  auto named = args.options.find("--encoding");
  if (named != args.options.end() && !code_set.Open(named->second, &why)) {
    return Fail(kName, kUsage, "--encoding: " + why);
  }
  RegWriter writer(named != args.options.end() ? &code_set : nullptr);
  bool written = WalkKeys(
      top, true,
      [&](const KeyName& name, const KeyContents& contents) {
        if (writer.AddKey(FullName(name), contents.values, &why)) return true;
        Fail(kName, kFailed, Shown(FullName(name)) + ": " + why);
        return false;
      },
      [](const KeyName& name, LONG status) {
        ReportStoreError(kName, name, status);
        return false;
      });
  if (!written) return kFailed;
  Readers readers = top.root == HKEY_CURRENT_USER ? Readers::kOwner : Readers::kEveryone;
  // Standard output gets the file only once all of it is made, as a replaced file does.
  bool written_out = file == "-" ? WriteStandardOutput(writer.Finish(), &why)
                                 : ReplaceFile(file, writer.Finish(), readers, &why);
  if (!written_out) {
    return Fail(kName, kFailed, file + ": " + why);
  }
  return kOk;
}

}  // namespace orvreg
