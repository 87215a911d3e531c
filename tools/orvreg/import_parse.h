// How orvreg import reads its file: the strict or the lenient mode (--lenient), the code set of
// 8-bit text (--encoding NAME), the warnings for the lines skipped, the error that stops it.
#ifndef ORVANTA_TOOLS_ORVREG_IMPORT_PARSE_H_
#define ORVANTA_TOOLS_ORVREG_IMPORT_PARSE_H_

#include <string_view>
#include <vector>

#include "tools/orvreg/command.h"
#include "tools/orvreg/reg_file.h"

namespace orvreg {

// Parses `bytes`, the contents of the FILE argument, as `args` ask, into `changes`. Prints a
// warning to standard error for each line skipped. On failure prints why, changes nothing and
// returns the exit code (kUsage for a code set that cannot be used); else kOk.
int ParseImportFile(const Args& args, std::string_view bytes, std::vector<RegChange>* changes);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_IMPORT_PARSE_H_
