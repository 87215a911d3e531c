// orvreg export KEY FILE: a key and everything below it as a .reg file.
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/file_io.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/key_reader.h"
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
  RegWriter writer;
  // Depth first in listing order: each key's values, then its sub-keys, sorted.
  std::vector<KeyName> pending{top};
  while (!pending.empty()) {
    KeyName name = std::move(pending.back());
    pending.pop_back();
    KeyContents contents;
    if (LONG status = ReadKey(name, &contents)) {
      ReportStoreError(name, status);
      return kFailed;
    }
    std::string why;
    if (!writer.AddKey(FullName(name), contents.values, &why)) {
      return Fail(kName, kFailed, orvanta::text::ToUtf8(FullName(name)) + ": " + why);
    }
    for (auto it = contents.sub_keys.rbegin(); it != contents.sub_keys.rend(); ++it) {
      pending.push_back(SubKey(name, *it));
    }
  }
  std::string why;
  if (!ReplaceFile(file, writer.Finish(), &why)) return Fail(kName, kFailed, file + ": " + why);
  return kOk;
}

}  // namespace orvreg
