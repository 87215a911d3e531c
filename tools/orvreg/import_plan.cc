/*
 * Decides whether one change would alter the store by looking up its key and, for the two value
 * kinds, the value too. A lookup that fails ends the comparison with its status and an empty
 * result. Nothing is kept between calls, so each answer rests on what the view holds at that
 * moment.
 */
#include "tools/orvreg/import_plan.h"

namespace orvreg {

LONG CompareChange(StoreView& view, HKEY root, const orvanta::platform::Change& change,
                   std::optional<RealChange>* real) {
  using Kind = orvanta::platform::Change::Kind;
  real->reset();
  bool key_found = false;
  if (LONG status = view.FindKey(change.path, &key_found)) return status;
  RegValue old_value;
  bool value_found = false;
  // Under a missing key `value_found` stays false, so setting a value counts as an add and
  // deleting one as no change.
  if (key_found && (change.kind == Kind::kSetValue || change.kind == Kind::kDeleteValue)) {
    if (LONG status = view.FindValue(change.path, change.name, &value_found, &old_value)) {
      return status;
    }
  }
  auto new_value = [&] { return RegValue{change.name, change.type, change.data}; };
  switch (change.kind) {
    case Kind::kCreateKey:
      if (!key_found) *real = RealChange{RealChange::Kind::kAddKey, root, change.path, {}, {}};
      break;
    case Kind::kDeleteTree:
      if (key_found) *real = RealChange{RealChange::Kind::kDeleteKey, root, change.path, {}, {}};
      break;
    case Kind::kSetValue:
      if (!value_found) {
        *real = RealChange{RealChange::Kind::kAddValue, root, change.path, {}, new_value()};
      } else if (old_value.type != change.type || old_value.data != change.data) {
        *real =
            RealChange{RealChange::Kind::kChangeValue, root, change.path, old_value, new_value()};
      }
      break;
    case Kind::kDeleteValue:
      if (value_found) {
        *real = RealChange{RealChange::Kind::kDeleteValue, root, change.path, old_value, {}};
      }
      break;
  }
  return ERROR_SUCCESS;
}

}  // namespace orvreg
