// orvreg: the command-line tool for the Orvanta registry store.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/orvreg/command.h"

namespace orvreg {
namespace {

const Command kCommands[] = {
    {"query", "query KEY [--recursive]",
     "Shows a key's values (name, type, data) and its sub-keys; with --recursive, everything below "
     "it.",
     RunQuery},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: orvreg [--store DIR] COMMAND [ARGS...]\n\n"
               "Keys are full paths below HKEY_LOCAL_MACHINE (HKLM) or HKEY_CURRENT_USER (HKCU).\n"
               "--store DIR uses the store in DIR instead of the default places (as\n"
               "ORVANTA_REGISTRY=DIR does).\n\ncommands:\n");
  for (const Command& command : kCommands) {
    std::fprintf(out, "  %-28s %s\n", command.synopsis, command.help);
  }
}

}  // namespace
}  // namespace orvreg

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  while (!args.empty() && args[0] == "--store") {
    if (args.size() < 2) {
      std::fprintf(stderr, "orvreg: --store needs a folder\n");
      return orvreg::kUsage;
    }
    setenv("ORVANTA_REGISTRY", args[1].c_str(), 1);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    orvreg::PrintUsage(args.empty() ? stderr : stdout);
    return args.empty() ? orvreg::kUsage : orvreg::kOk;
  }
  for (const orvreg::Command& command : orvreg::kCommands) {
    if (args[0] != command.name) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
      std::printf("usage: orvreg %s\n\n%s\n", command.synopsis, command.help);
      return orvreg::kOk;
    }
    return command.run(rest);
  }
  std::fprintf(stderr, "orvreg: unknown command %s\n", args[0].c_str());
  orvreg::PrintUsage(stderr);
  return orvreg::kUsage;
}
