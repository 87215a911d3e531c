// orvreg import FILE: a .reg file, all of it or nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/store/batch.h"
#include "platform/store/hive.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/file_io.h"
#include "tools/orvreg/import_parse.h"
#include "tools/orvreg/reg_file.h"
#include "tools/orvreg/store_error.h"

namespace orvreg {
namespace {

constexpr const char* kName = "import";

// The changes of one hive, in file order, with the lines they came from.
struct HivePart {
  HKEY root;
  const char* root_name;
  std::vector<orvanta::store::Change> changes;
  std::vector<std::size_t> lines;
};

LONG CheckWritable(HKEY root) {
  return orvanta::store::Hive::Of(root == HKEY_LOCAL_MACHINE ? orvanta::store::Root::kMachine
                                                             : orvanta::store::Root::kUser)
      .CheckWritable();
}

std::string Explained(HKEY root, LONG status) {
  std::string text = ExplainStatus(status);
  std::string problem = HiveProblem(root);
  return problem.empty() ? text : text + " (" + problem + ")";
}

}  // namespace

int RunImport(const Args& args) {
  const std::string& file = args.positional[0];
  std::string bytes, why;
  if (!ReadWholeFile(file, kMaxRegFileBytes, &bytes, &why)) {
    return Fail(kName, kFailed, file + ": " + why);
  }
  std::vector<RegChange> changes;
  if (int code = ParseImportFile(args, bytes, &changes)) return code;
  HivePart parts[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", {}, {}},
                      {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", {}, {}}};
  for (RegChange& change : changes) {
    HivePart& part = change.root == HKEY_LOCAL_MACHINE ? parts[0] : parts[1];
    part.changes.push_back(std::move(change.change));
    part.lines.push_back(change.line);
  }
  // Both hives are checked before either is changed, so that a file for both is not applied
  // half when one of them is read-only for this process.
  for (const HivePart& part : parts) {
    if (part.changes.empty()) continue;
    if (LONG status = CheckWritable(part.root)) {
      return Fail(kName, kFailed,
                  file + ": " + part.root_name + " cannot be changed: " +
                      Explained(part.root, status) + "; nothing was changed");
    }
  }
  const HivePart* applied = nullptr;
  for (const HivePart& part : parts) {
    if (part.changes.empty()) continue;
    std::size_t failed = 0;
    if (LONG status = orvanta::store::ApplyChanges(part.root, part.changes, &failed)) {
      std::string where =
          failed < part.lines.size() ? "line " + std::to_string(part.lines[failed]) + ": " : "";
      std::string outcome = applied == nullptr
                                ? "nothing was changed"
                                : std::string("the changes to ") + applied->root_name +
                                      " were applied, those to " + part.root_name + " were not";
      return Fail(kName, kFailed,
                  file + ": " + where + Explained(part.root, status) + "; " + outcome);
    }
    applied = &part;
  }
  std::printf("%s: %zu changes applied\n", file.c_str(), changes.size());
  return kOk;
}

}  // namespace orvreg
