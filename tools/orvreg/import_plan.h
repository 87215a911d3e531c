// Which of a file's changes would change the store. Setting a value to the type and data it
// already has, making a key that exists and deleting something absent change nothing, so an
// import leaves them out: it counts and writes only real changes, and none at all when the store
// already holds what the file says.
#ifndef ORVANTA_TOOLS_ORVREG_IMPORT_PLAN_H_
#define ORVANTA_TOOLS_ORVREG_IMPORT_PLAN_H_

#include <optional>
#include <string>

#include "orvanta/platform.h"
#include "platform/registry_changes.h"
#include "tools/orvreg/reg_file.h"
#include "tools/orvreg/store_view.h"

namespace orvreg {

// One real change, as a dry run shows it.
struct RealChange {
  enum class Kind {
    kAddKey,       // + KEY
    kDeleteKey,    // - KEY (with everything below it)
    kAddValue,     // + KEY : NAME = TYPE DATA
    kChangeValue,  // ~ KEY : NAME OLD -> NEW
    kDeleteValue,  // - KEY : NAME
  };
  Kind kind;
  HKEY root;
  std::wstring path;
  RegValue old_value;  // kChangeValue, kDeleteValue
  RegValue new_value;  // kAddValue, kChangeValue
};

// Compares `change` with what `view` holds now. `*real` is empty when the change would change
// nothing; otherwise it says what the change would do. The view itself is left as it was.
LONG CompareChange(StoreView& view, HKEY root, const orvanta::platform::Change& change,
                   std::optional<RealChange>* real);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_IMPORT_PLAN_H_
