#include <cstdio>
#include <string>
#include <vector>

#include "tools/orvreg/command.h"
#include "tools/orvreg/printable.h"

namespace orvreg {
namespace {

bool UsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "orvreg %s: %s\nusage: orvreg %s\n", command.name, message.c_str(),
               command.synopsis);
  return false;
}

}  // namespace

bool ParseArgs(const Command& command, const std::vector<std::string>& words, Args* args) {
  std::string error;
  if (!TakeOptions(words, {command.flags, command.options}, OptionsEnd::kAnywhere, args, &error)) {
    return UsageError(command, error);
  }
  if (args->Has("--help")) return true;
  if (args->positional.size() < command.min_args) {
    return UsageError(command, "too few arguments");
  }
  if (args->positional.size() > command.max_args) {
    return UsageError(command, "too many arguments");
  }
  return true;
}

int Fail(const char* command, int code, const std::string& message) {
  std::fprintf(stderr, "orvreg %s: %s\n", command, message.c_str());
  return code;
}

bool KeyArgument(const char* command, const std::string& text, KeyName* key) {
  if (!ParseKeyName(text, key)) {
    Fail(command, kUsage,
         Printable(text) +
             ": the key must begin with HKEY_LOCAL_MACHINE (HKLM) or HKEY_CURRENT_USER (HKCU)");
    return false;
  }
  if (const char* problem = KeyPathProblem(key->path)) {
    Fail(command, kUsage, Printable(text) + ": not a key path: " + problem);
    return false;
  }
  if (!key->path.empty() && key->path.back() == L'\\') key->path.pop_back();
  return true;
}

}  // namespace orvreg
