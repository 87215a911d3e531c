#include "tools/orvreg/import_apply.h"

#include <cstdio>
#include <optional>
#include <string>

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
};

orvanta::store::Hive& StoreHive(const HiveOfFile& hive) {
  return orvanta::store::Hive::Of(hive.store_root);
}

std::string Explained(HKEY root, LONG status) {
  std::string text = ExplainStatus(status);
  std::string problem = HiveProblem(root);
  return problem.empty() ? text : text + " (" + problem + ")";
}

// Compares the file's changes of `hive` in turn with `view`. `real(change, what it does, &stop)`
// gets each real one and returns a status (non-success ends the walk) or ends it early through
// `stop`. `*at` is left at the change where the walk ended, for the line an error names.
template <typename Real>
LONG CompareAll(const std::vector<RegChange>& changes, const HiveOfFile& hive, StoreView& view,
                std::size_t* at, Real&& real) {
  for (*at = 0; *at < changes.size(); ++*at) {
    const RegChange& change = changes[*at];
    if (change.root != hive.root) continue;
    std::optional<RealChange> found;
    if (LONG status = CompareChange(view, hive.root, change.change, &found)) return status;
    bool stop = false;
    if (found) {
      if (LONG status = real(change, std::move(*found), &stop)) return status;
    }
    if (stop) break;
  }
  return ERROR_SUCCESS;
}

std::string Where(const std::vector<RegChange>& changes, std::size_t at) {
  return at < changes.size() ? "line " + std::to_string(changes[at].line) + ": " : "";
}

// Prints each real change as it is found, so that a long list is not held in memory too.
int DryRun(const std::string& label, const std::vector<RegChange>& changes, HiveOfFile (&hives)[2],
           bool json) {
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
    std::size_t at = 0;
    LONG status = StoreHive(hive).Read([&](Tx& tx) {
      TxView stored(tx);
      DryRunView view(stored);
      return CompareAll(changes, hive, view, &at,
                        [&](const RegChange& change, RealChange found, bool*) {
                          show(found);
                          return view.Apply(change.change);
                        });
    });
    if (status != ERROR_SUCCESS) {
      std::fflush(stdout);
      return Fail(kName, kFailed, label + ": " + Where(changes, at) + Explained(hive.root, status));
    }
  }
  if (json) {
    std::printf("%s", shown == 0 ? "[]\n" : "\n]\n");
  } else if (shown == 0) {
    std::printf("%s: no changes\n", label.c_str());
  }
  return kOk;
}

}  // namespace

int ApplyImport(const std::string& label, const std::vector<RegChange>& changes, ImportMode mode) {
  HiveOfFile hives[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", orvanta::store::Root::kMachine},
                        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", orvanta::store::Root::kUser}};
  for (const RegChange& change : changes) {
    hives[change.root == HKEY_LOCAL_MACHINE ? 0 : 1].named = true;
  }
  if (mode.dry_run) return DryRun(label, changes, hives, mode.json);
  // Both hives are checked before either is changed, so that a file for both is not applied
  // half when one of them is read-only for this process; a file is refused for a hive that it
  // names but would not change, too.
  for (const HiveOfFile& hive : hives) {
    if (!hive.named) continue;
    if (LONG status = StoreHive(hive).CheckWritable()) {
      return Fail(kName, kFailed,
                  label + ": " + hive.root_name + " cannot be changed: " +
                      Explained(hive.root, status) + "; nothing was changed");
    }
  }
  // Until the first real change the store is as committed, so a read finds whether there is
  // one; a hive that the file would not change gets no write transaction at all.
  for (HiveOfFile& hive : hives) {
    if (!hive.named) continue;
    std::size_t at = 0;
    LONG status = StoreHive(hive).Read([&](Tx& tx) {
      TxView view(tx);
      return CompareAll(changes, hive, view, &at, [&](const RegChange&, RealChange, bool* stop) {
        hive.changes = *stop = true;
        return ERROR_SUCCESS;
      });
    });
    if (status != ERROR_SUCCESS) {
      return Fail(kName, kFailed,
                  label + ": " + Where(changes, at) + Explained(hive.root, status) +
                      "; nothing was changed");
    }
  }
  const HiveOfFile* applied = nullptr;
  std::size_t count = 0;
  for (const HiveOfFile& hive : hives) {
    if (!hive.changes) continue;
    std::size_t at = 0, hive_count = 0;
    // Each change is compared again with the transaction's own state, which the changes before
    // it have made.
    LONG status = StoreHive(hive).Write([&](Tx& tx) {
      TxView view(tx);
      return CompareAll(changes, hive, view, &at, [&](const RegChange& change, RealChange, bool*) {
        ++hive_count;
        return view.Apply(change.change);
      });
    });
    if (status != ERROR_SUCCESS) {
      std::string outcome = applied == nullptr
                                ? "nothing was changed"
                                : std::string("the changes to ") + applied->root_name +
                                      " were applied, those to " + hive.root_name + " were not";
      return Fail(
          kName, kFailed,
          label + ": " + Where(changes, at) + Explained(hive.root, status) + "; " + outcome);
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
