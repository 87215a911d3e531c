/*
 * Turns one RealChange into text, either a line for people or a JSON object. Both forms take their
 * sign from Op, then let IsValueChange, HasOld and HasNew decide which parts are written. Those
 * tests also guard the reads of old_value and new_value, which hold something only for the kinds
 * that use them. Value data passes through DataProblem before it is formatted by type, so
 * malformed data comes out as bytes and a reason.
 */
#include "tools/orvreg/import_report.h"

#include "tools/orvreg/json.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/value_format.h"

namespace orvreg {
namespace {

using Kind = RealChange::Kind;

const char* Op(Kind kind) {
  switch (kind) {
    case Kind::kAddKey:
    case Kind::kAddValue:
      return "+";
    case Kind::kDeleteKey:
    case Kind::kDeleteValue:
      return "-";
    case Kind::kChangeValue:
      return "~";
  }
  return "?";
}

bool IsValueChange(Kind kind) { return kind != Kind::kAddKey && kind != Kind::kDeleteKey; }
bool HasOld(Kind kind) { return kind == Kind::kChangeValue || kind == Kind::kDeleteValue; }
bool HasNew(Kind kind) { return kind == Kind::kAddValue || kind == Kind::kChangeValue; }

// Data that does not fit its type shows as its bytes, unquoted (a text would be quoted), and why.
std::string Shown(const RegValue& value) {
  // The check comes first because JsonData takes only data that fits its type. Empty malformed
  // data has no bytes to show, so the reason then stands alone, without a leading space.
  std::string problem = DataProblem(value.type, value.data);
  std::string bytes = FormatData(REG_BINARY, value.data)[0];
  std::string data = !problem.empty() ? (bytes.empty() ? "" : bytes + " ") + "(" + problem + ")"
                                      : JsonData(value.type, value.data);
  return TypeName(value.type) + " " + Printable(data);
}

std::string Json(const RegValue& value) {
  return "{\"type\": " + JsonString(TypeName(value.type)) + ", " +
         JsonDataFields(value.type, value.data) + "}";
}

}  // namespace

std::string ChangeLine(const RealChange& change) {
  std::string line =
      std::string(Op(change.kind)) + " " + orvreg::Shown(FullName({change.root, change.path}));
  if (!IsValueChange(change.kind)) return line;
  // A deletion has only an old value to take the name from; an addition has only a new one.
  const RegValue& named = HasNew(change.kind) ? change.new_value : change.old_value;
  line += " : " + (named.name.empty() ? std::string("@") : orvreg::Shown(named.name));
  switch (change.kind) {
    case Kind::kAddValue:
      return line + " = " + Shown(change.new_value);
    case Kind::kChangeValue:
      return line + " " + Shown(change.old_value) + " -> " + Shown(change.new_value);
    // Only kDeleteValue gets here, as both key kinds returned above.
    default:
      return line;
  }
}

std::string ChangeJson(const RealChange& change) {
  std::string out = std::string("{\"op\": \"") + Op(change.kind) +
                    "\", \"key\": " + JsonString(FullName({change.root, change.path}));
  if (IsValueChange(change.kind)) {
    const RegValue& named = HasNew(change.kind) ? change.new_value : change.old_value;
    out += ", \"name\": " + JsonString(named.name);
  }
  // A changed value gets both fields, an added one only "new", a deleted one only "old", and a key
  // neither.
  if (HasOld(change.kind)) out += ", \"old\": " + Json(change.old_value);
  if (HasNew(change.kind)) out += ", \"new\": " + Json(change.new_value);
  return out + "}";
}

}  // namespace orvreg
