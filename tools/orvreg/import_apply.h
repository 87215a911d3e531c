// The applying side of orvreg import: a file against the store.
#ifndef ORVANTA_TOOLS_ORVREG_IMPORT_APPLY_H_
#define ORVANTA_TOOLS_ORVREG_IMPORT_APPLY_H_

#include "tools/orvreg/import_parse.h"

namespace orvreg {

struct ImportMode {
  bool dry_run = false;  // print the real changes, write nothing
  bool json = false;     // the dry run's list as JSON
};

// Reads `file` whole first, and changes nothing when it is refused. Then applies those of its
// changes that would change the store (import_plan.h), each hive's all or nothing
// (platform/registry_changes.h: one write transaction on Linux), and prints "LABEL: N changes
// applied"; when none would, writes nothing at all (no write transaction) and prints "LABEL: no
// changes". Every hive that the file names is checked to be
// writable before either is changed. A dry run prints the real changes instead, one a line or as
// JSON (import_report.h), and writes nothing; it is refused where the import would be, with the
// same exit code. Returns the exit code; errors name the file's label.
int ApplyImport(const ImportFile& file, ImportMode mode);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_IMPORT_APPLY_H_
