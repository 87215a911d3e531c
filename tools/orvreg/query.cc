// orvreg query KEY [NAME] [--recursive] [--json]: a key's values, then its sub-keys.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/json.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/key_reader.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/store_error.h"
#include "tools/orvreg/value_format.h"

namespace orvreg {
namespace {

// Prints the name, type and first data line in one row, and further data lines below it in the
// data column.
void PrintValue(const RegValue& value) {
  std::string shown = value.name.empty() ? "(Default)" : Shown(value.name);
  std::string type = TypeName(value.type);
  std::vector<std::string> lines = FormatData(value.type, value.data);
  // Escaped line by line, so that the breaks between the lines stay real.
  for (std::string& line : lines) line = Printable(line);
  std::printf("    %s    %s    %s\n", shown.c_str(), type.c_str(),
              lines.empty() ? "" : lines[0].c_str());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The empty string is padded to the width of name, gap and type: Path and REG_MULTI_SZ give 4
    // + 4 + 12 = 20, so with the gaps around it the data starts after 28 columns, as in the first
    // row.
    std::printf("    %*s    %s\n", static_cast<int>(shown.size() + 4 + type.size()), "",
                lines[i].c_str());
  }
}

std::string JsonValue(const RegValue& value) {
  return "{\"name\": " + JsonString(value.name) +
         ", \"type\": " + JsonString(TypeName(value.type)) + ", " +
         JsonDataFields(value.type, value.data) + "}";
}

std::string JsonKey(const KeyName& name, const KeyContents& contents) {
  std::string out = "{\"key\": " + JsonString(FullName(name)) + ", \"values\": [";
  for (std::size_t i = 0; i < contents.values.size(); ++i) {
    out += (i ? ", " : "") + JsonValue(contents.values[i]);
  }
  out += "], \"subkeys\": [";
  // Sub-keys appear by their own names, not full ones; a recursive walk also gives each one it can
  // read an object of its own.
  for (std::size_t i = 0; i < contents.sub_keys.size(); ++i) {
    out += (i ? ", " : "") + JsonString(contents.sub_keys[i]);
  }
  return out + "]}";
}

// Prints `top` and, when `recursive`, everything below it. A key that cannot be read is reported
// and the rest still shown; false then.
bool PrintTree(const KeyName& top, bool recursive, bool json) {
  bool first = true;
  if (json) std::printf("{\"keys\": [");
  bool ok = WalkKeys(
      top, recursive,
      [&](const KeyName& name, const KeyContents& contents) {
        if (json) {
          std::printf("%s%s", first ? "" : ",\n  ", JsonKey(name, contents).c_str());
        } else {
          std::printf("%s%s\n", first || !recursive ? "" : "\n", Shown(FullName(name)).c_str());
          for (const RegValue& value : contents.values) PrintValue(value);
          if (!recursive) {
            for (const std::wstring& sub_key : contents.sub_keys) {
              std::printf("%s\n", Shown(FullName(SubKey(name, sub_key))).c_str());
            }
          }
        }
        first = false;
        return true;
      },
      [](const KeyName& name, LONG status) {
        ReportStoreError("query", name, status);
        return true;
      });
  if (json) std::printf("]}\n");
  return ok;
}

int PrintOneValue(const KeyName& key, const std::wstring& value_name, bool json) {
  RegValue value;
  bool key_found = false;
  if (LONG status = ReadValue(key, value_name, &value, &key_found)) {
    if (status == ERROR_FILE_NOT_FOUND && key_found) {
      return Fail("query", kFailed,
                  Shown(FullName(key)) + ": no value named \"" + Shown(value_name) + "\"");
    }
    ReportStoreError("query", key, status);
    return kFailed;
  }
  if (json) {
    std::printf("{\"keys\": [{\"key\": %s, \"values\": [%s]}]}\n",
                JsonString(FullName(key)).c_str(), JsonValue(value).c_str());
  } else {
    std::printf("%s\n", Shown(FullName(key)).c_str());
    PrintValue(value);
  }
  return kOk;
}

}  // namespace

// Expects KEY to be present in `args.positional`, as it is used without a check. One unreadable
// key in a tree is enough for kFailed, even though the others were printed.
int RunQuery(const Args& args) {
  KeyName key;
  if (!KeyArgument("query", args.positional[0], &key)) return kUsage;
  bool json = args.Has("--json");
  if (args.positional.size() == 2) {
    if (args.Has("--recursive"))
      return Fail("query", kUsage, "NAME and --recursive exclude each other");
    // An empty NAME asks for the key's unnamed value.
    return PrintOneValue(key, orvanta::text::FromUtf8(args.positional[1]), json);
  }
  return PrintTree(key, args.Has("--recursive"), json) ? kOk : kFailed;
}

}  // namespace orvreg
