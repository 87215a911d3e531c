// The applying side of orvreg import: a parsed file against the store.
#ifndef ORVANTA_TOOLS_ORVREG_IMPORT_APPLY_H_
#define ORVANTA_TOOLS_ORVREG_IMPORT_APPLY_H_

#include <string>
#include <vector>

#include "tools/orvreg/reg_file.h"

namespace orvreg {

struct ImportMode {
  bool dry_run = false;  // print the real changes, write nothing
  bool json = false;     // the dry run's list as JSON
};

// Applies those of `changes` that would change the store (import_plan.h), each hive's in one
// write transaction, and prints "LABEL: N changes applied"; when none would, writes nothing at
// all (no write transaction) and prints "LABEL: no changes". Every hive that the file names is
// checked to be writable before either is changed. A dry run prints the real changes instead, one a
// line or as JSON (import_report.h), and writes nothing. Returns the exit code; errors name
// `label`.
int ApplyImport(const std::string& label, const std::vector<RegChange>& changes, ImportMode mode);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_IMPORT_APPLY_H_
