// A dry run's changes, as lines for people or as JSON for scripts.
//
// Lines:  + KEY    - KEY    + KEY : NAME = TYPE DATA    ~ KEY : NAME OLD -> NEW    - KEY : NAME
// where NAME is @ for a key's unnamed value and OLD and NEW are TYPE DATA, DATA in its JSON form
// (data that does not fit its type: its hex pairs and why, "616263 (a text of 3 bytes, ...)").
// JSON:   [{"op": "+"|"-"|"~", "key": KEY, "name": NAME, "old": {"type", "data"},
//           "new": {"type", "data"}}], "name" only for values, "old" and "new" where they apply;
//         "malformed" and "bytes" in place of "data" as json.h JsonDataFields gives them.
#ifndef ORVANTA_TOOLS_ORVREG_IMPORT_REPORT_H_
#define ORVANTA_TOOLS_ORVREG_IMPORT_REPORT_H_

#include <string>

#include "tools/orvreg/import_plan.h"

namespace orvreg {

// One line, without its line end; control characters shown safely.
std::string ChangeLine(const RealChange& change);

// One JSON object of the list.
std::string ChangeJson(const RealChange& change);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_IMPORT_REPORT_H_
