#include "tools/orvreg/import_apply.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry_changes.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/import_plan.h"
#include "tools/orvreg/import_report.h"
#include "tools/orvreg/store_error.h"
#include "tools/orvreg/store_view.h"

namespace orvreg {
namespace {

using orvanta::platform::Change;

constexpr const char* kName = "import";

struct HiveOfFile {
  HKEY root;
  const char* root_name;
  bool named = false;    // the file has changes for it
  bool changes = false;  // one of them is real
  // What the first reading found wrong with the store, and at which line.
  LONG failure = ERROR_SUCCESS;
  std::size_t failure_line = 0;
  RegistryView view{root};
};

using Hives = HiveOfFile[2];

HiveOfFile& HiveOf(Hives& hives, HKEY root) { return hives[root == HKEY_LOCAL_MACHINE ? 0 : 1]; }

// "line N: ", or nothing for no line (an application that failed as a whole).
std::string Where(std::size_t line) {
  return line != 0 ? "line " + std::to_string(line) + ": " : "";
}

// What a hive's failed application left, with the hive applied before it, if any.
std::string Outcome(const HiveOfFile* applied, const HiveOfFile& hive, bool undone) {
  std::string left = undone ? std::string("those to ") + hive.root_name + " were not"
                            : std::string("some changes to ") + hive.root_name +
                                  " were made and could not be undone";
  if (applied != nullptr) {
    return std::string("the changes to ") + applied->root_name + " were applied, " + left;
  }
  return undone ? "nothing was changed" : left;
}

// The first reading of the file: every line is checked and the hives it names are noted. With
// `compare`, each hive's changes are compared with the store too, up to the first real one: until
// then the file has changed nothing, so what the store holds now tells whether the hive is to be
// written at all.
void FirstReading(RegReader& reader, Hives& hives, bool compare) {
  while (reader.Next()) {
    const RegChange& change = reader.change();
    HiveOfFile& hive = HiveOf(hives, change.root);
    hive.named = true;
    if (!compare || hive.changes || hive.failure != ERROR_SUCCESS) continue;
    std::optional<RealChange> found;
    if (LONG status = CompareChange(hive.view, hive.root, change.change, &found)) {
      hive.failure = status;
      hive.failure_line = change.line;
      continue;
    }
    hive.changes = found.has_value();
  }
}

// The changes of one hive, read again from the file while they are applied.
class HiveChanges final : public orvanta::platform::ChangeSource {
 public:
  HiveChanges(const ImportFile& file, HKEY root) : reader_(file.Read()), root_(root) {}

  const Change* Next() override {
    while (reader_.Next()) {
      if (reader_.change().root != root_) continue;
      line_ = reader_.change().line;
      return &reader_.change().change;
    }
    line_ = 0;
    return nullptr;
  }

  // A second reading of bytes that the first found whole stops short only where it cannot go on.
  LSTATUS status() const override {
    return reader_.error() != nullptr ? ERROR_READ_FAULT : ERROR_SUCCESS;
  }

  // The line of the change given last; 0 once they have all been given.
  std::size_t line() const { return line_; }

  // What stopped the reading short, "line N: what", or empty.
  std::string error() const {
    const RegParseError* error = reader_.error();
    return error != nullptr ? Where(error->line) + error->message : std::string();
  }

 private:
  RegReader reader_;
  HKEY root_;
  std::size_t line_ = 0;
};

// Prints each real change as it is found, so that a long list is not held in memory too.
int DryRun(const ImportFile& file, Hives& hives, bool json) {
  std::size_t shown = 0;
  auto show = [&](const RealChange& change) {
    if (json) {
      std::printf("%s%s", shown == 0 ? "[\n  " : ",\n  ", ChangeJson(change).c_str());
    } else {
      std::printf("%s\n", ChangeLine(change).c_str());
    }
    ++shown;
  };
  for (HiveOfFile& hive : hives) {
    if (!hive.named) continue;
    // Each change is compared with what the changes before it would have made.
    DryRunView view(hive.view);
    HiveChanges changes(file, hive.root);
    while (const Change* change = changes.Next()) {
      std::optional<RealChange> found;
      if (LONG status = CompareChange(view, hive.root, *change, &found)) {
        std::fflush(stdout);
        return Fail(kName, kFailed,
                    file.label() + ": " + Where(changes.line()) + StatusText(hive.root, status));
      }
      if (found) show(*found);
      view.Apply(*change);
    }
  }
  if (json) {
    std::printf("%s", shown == 0 ? "[]\n" : "\n]\n");
  } else if (shown == 0) {
    std::printf("%s: no changes\n", file.label().c_str());
  }
  return kOk;
}

}  // namespace

int ApplyImport(const ImportFile& file, ImportMode mode) {
  HiveOfFile hives[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"}};
  std::vector<RegWarning> warnings;
  RegReader reader = file.Read(&warnings);
  FirstReading(reader, hives, !mode.dry_run);
  if (int code = file.Checked(reader, warnings)) return code;
  const std::string& label = file.label();
  // Both hives are checked before either is changed, so that a file for both is not applied
  // half when one of them is read-only for this process; a file is refused for a hive that it
  // names but would not change, too. A dry run is refused alike: it tells what the import would
  // do, and that is nothing.
  for (const HiveOfFile& hive : hives) {
    if (!hive.named) continue;
    if (LONG status = orvanta::platform::CheckWritable(hive.root)) {
      return Fail(kName, kFailed,
                  label + ": nothing " + (mode.dry_run ? "would be" : "was") + " changed: " +
                      hive.root_name + " cannot be changed: " + StatusText(hive.root, status));
    }
  }
  if (mode.dry_run) return DryRun(file, hives, mode.json);
  for (const HiveOfFile& hive : hives) {
    if (hive.failure != ERROR_SUCCESS) {
      return Fail(kName, kFailed,
                  label + ": " + Where(hive.failure_line) + StatusText(hive.root, hive.failure) +
                      "; nothing was changed");
    }
  }
  const HiveOfFile* applied = nullptr;
  std::size_t count = 0;
  for (const HiveOfFile& hive : hives) {
    if (!hive.changes) continue;
    // Each change is judged again where it is applied, against what the changes before it made.
    HiveChanges changes(file, hive.root);
    std::size_t made = 0;
    orvanta::platform::ChangesFailure failure;
    if (LONG status = orvanta::platform::ApplyChanges(hive.root, changes, &made, &failure)) {
      std::string error = changes.error();
      if (error.empty()) error = Where(changes.line()) + StatusText(hive.root, status);
      return Fail(kName, kFailed,
                  label + ": " + error + "; " + Outcome(applied, hive, failure.undone));
    }
    applied = &hive;
    count += made;
  }
  if (count == 0) {
    std::printf("%s: no changes\n", label.c_str());
  } else {
    std::printf("%s: %zu %s applied\n", label.c_str(), count, count == 1 ? "change" : "changes");
  }
  return kOk;
}

}  // namespace orvreg
