#include "tools/orvreg/import_apply.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry_changes.h"
#include "platform/store/hive.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/import_plan.h"
#include "tools/orvreg/import_report.h"
#include "tools/orvreg/store_error.h"
#include "tools/orvreg/store_view.h"

namespace orvreg {
namespace {

using orvanta::store::Tx;

constexpr const char* kName = "import";

struct HiveOfFile {
  HKEY root;
  const char* root_name;
  orvanta::store::Root store_root;
  bool named = false;    // the file has changes for it
  bool changes = false;  // one of them is real
  // What the first reading found wrong with the store, and at which line.
  LONG failure = ERROR_SUCCESS;
  std::size_t failure_line = 0;
  StoreView* view = nullptr;  // while the first reading holds the hive's read transaction
};

using Hives = HiveOfFile[2];

HiveOfFile& HiveOf(Hives& hives, HKEY root) { return hives[root == HKEY_LOCAL_MACHINE ? 0 : 1]; }

orvanta::store::Hive& StoreHive(const HiveOfFile& hive) {
  return orvanta::store::Hive::Of(hive.store_root);
}

std::string Explained(HKEY root, LONG status) {
  std::string text = ExplainStatus(status);
  std::string problem = HiveProblem(root);
  return problem.empty() ? text : text + " (" + problem + ")";
}

// "line N: ", or nothing for no line (a transaction that failed as a whole).
std::string Where(std::size_t line) {
  return line != 0 ? "line " + std::to_string(line) + ": " : "";
}

// The first reading of the file: every line is checked and the hives it names are noted. With
// `compare`, each hive's changes are compared with the store too, up to the first real one: until
// then the store is as committed, so a read transaction tells whether the hive is to be written
// at all. A hive's read transaction is opened where the file first names it and held to the end
// of the reading, within the other hive's when the file names both.
class FirstReading {
 public:
  FirstReading(RegReader& reader, Hives& hives, bool compare)
      : reader_(reader), hives_(hives), compare_(compare) {}

  void Walk() {
    while (reader_.Next()) {
      const RegChange& change = reader_.change();
      HiveOfFile& hive = HiveOf(hives_, change.root);
      if (!hive.named) {
        hive.named = true;
        if (compare_) return WalkInReadOf(hive);
      }
      Compare(hive, change);
    }
  }

 private:
  // Compares the current change and walks on to the end in a read transaction of `hive`.
  void WalkInReadOf(HiveOfFile& hive) {
    bool opened = false;
    LONG status = StoreHive(hive).Read([&](Tx& tx) {
      opened = true;
      TxView view(tx);
      hive.view = &view;
      Compare(hive, reader_.change());
      Walk();
      hive.view = nullptr;
      return ERROR_SUCCESS;
    });
    if (opened) return;
    hive.failure = status;
    hive.failure_line = reader_.change().line;
    Walk();
  }

  void Compare(HiveOfFile& hive, const RegChange& change) {
    if (hive.view == nullptr || hive.changes || hive.failure != ERROR_SUCCESS) return;
    std::optional<RealChange> found;
    if (LONG status = CompareChange(*hive.view, hive.root, change.change, &found)) {
      hive.failure = status;
      hive.failure_line = change.line;
      return;
    }
    hive.changes = found.has_value();
  }

  RegReader& reader_;
  Hives& hives_;
  bool compare_;
};

// Reads the file again for the changes of `hive` and compares each in turn with `view`.
// `real(change, what it does)` gets each real one and returns a status; one that is not success
// ends the walk. `*line` is left at the line where the walk ended, 0 when it came to the end.
template <typename Real>
LONG CompareAll(const ImportFile& file, const HiveOfFile& hive, StoreView& view, std::size_t* line,
                Real&& real) {
  RegReader reader = file.Read();
  while (reader.Next()) {
    const RegChange& change = reader.change();
    if (change.root != hive.root) continue;
    *line = change.line;
    std::optional<RealChange> found;
    if (LONG status = CompareChange(view, hive.root, change.change, &found)) return status;
    if (found) {
      if (LONG status = real(change, std::move(*found))) return status;
    }
  }
  *line = 0;
  return ERROR_SUCCESS;
}

// Prints each real change as it is found, so that a long list is not held in memory too.
int DryRun(const ImportFile& file, const Hives& hives, bool json) {
  std::size_t shown = 0;
  auto show = [&](const RealChange& change) {
    if (json) {
      std::printf("%s%s", shown == 0 ? "[\n  " : ",\n  ", ChangeJson(change).c_str());
    } else {
      std::printf("%s\n", ChangeLine(change).c_str());
    }
    ++shown;
  };
  for (const HiveOfFile& hive : hives) {
    if (!hive.named) continue;
    std::size_t line = 0;
    LONG status = StoreHive(hive).Read([&](Tx& tx) {
      TxView stored(tx);
      DryRunView view(stored);
      return CompareAll(file, hive, view, &line, [&](const RegChange& change, RealChange found) {
        show(found);
        return view.Apply(change.change);
      });
    });
    if (status != ERROR_SUCCESS) {
      std::fflush(stdout);
      return Fail(kName, kFailed, file.label() + ": " + Where(line) + Explained(hive.root, status));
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
  HiveOfFile hives[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", orvanta::store::Root::kMachine},
                        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", orvanta::store::Root::kUser}};
  std::vector<RegWarning> warnings;
  RegReader reader = file.Read(&warnings);
  FirstReading(reader, hives, !mode.dry_run).Walk();
  if (int code = file.Checked(reader, warnings)) return code;
  if (mode.dry_run) return DryRun(file, hives, mode.json);
  const std::string& label = file.label();
  // Both hives are checked before either is changed, so that a file for both is not applied
  // half when one of them is read-only for this process; a file is refused for a hive that it
  // names but would not change, too.
  for (const HiveOfFile& hive : hives) {
    if (!hive.named) continue;
    if (LONG status = orvanta::platform::CheckWritable(hive.root)) {
      return Fail(kName, kFailed,
                  label + ": " + hive.root_name + " cannot be changed: " +
                      Explained(hive.root, status) + "; nothing was changed");
    }
  }
  for (const HiveOfFile& hive : hives) {
    if (hive.failure != ERROR_SUCCESS) {
      return Fail(kName, kFailed,
                  label + ": " + Where(hive.failure_line) + Explained(hive.root, hive.failure) +
                      "; nothing was changed");
    }
  }
  const HiveOfFile* applied = nullptr;
  std::size_t count = 0;
  for (const HiveOfFile& hive : hives) {
    if (!hive.changes) continue;
    std::size_t line = 0, hive_count = 0;
    // Each change is compared again with the transaction's own state, which the changes before
    // it have made.
    LONG status = StoreHive(hive).Write([&](Tx& tx) {
      TxView view(tx);
      return CompareAll(file, hive, view, &line, [&](const RegChange& change, RealChange) {
        ++hive_count;
        return view.Apply(change.change);
      });
    });
    if (status != ERROR_SUCCESS) {
      std::string outcome = applied == nullptr
                                ? "nothing was changed"
                                : std::string("the changes to ") + applied->root_name +
                                      " were applied, those to " + hive.root_name + " were not";
      return Fail(kName, kFailed,
                  label + ": " + Where(line) + Explained(hive.root, status) + "; " + outcome);
    }
    applied = &hive;
    count += hive_count;
  }
  if (count == 0) {
    std::printf("%s: no changes\n", label.c_str());
  } else {
    std::printf("%s: %zu %s applied\n", label.c_str(), count, count == 1 ? "change" : "changes");
  }
  return kOk;
}

}  // namespace orvreg
