// Command-line options taken apart as getopt_long takes them, alike on every platform: a long
// option is given whole or by a prefix that names no other one; its value follows as the next
// word or after "=" (--type REG_SZ, --type=REG_SZ); options and arguments come in any order; "--"
// ends the options, and a lone "-" is an argument (standard input or output). -h stands for
// --help, which ends the options too: a program shows its help at once.
#ifndef ORVANTA_TOOLS_ORVREG_OPTIONS_H_
#define ORVANTA_TOOLS_ORVREG_OPTIONS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvreg {

// A command line taken apart.
struct Args {
  std::vector<std::string> positional;
  std::set<std::string> flags;                 // "--recursive", ...
  std::map<std::string, std::string> options;  // "--type" -> "REG_SZ", ...

  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
};

// The options that a command line may hold.
struct OptionSet {
  std::vector<std::string> flags;   // options without a value
  std::vector<std::string> valued;  // options with one
};

// Where the options end.
enum class OptionsEnd {
  kAnywhere,       // among the arguments, up to "--"
  kFirstArgument,  // before the first argument: the tool's own, which come before the command
};

// Takes `words` apart into `args`, full option names in its flags and options, the rest in its
// positional words. False, with `*error` saying what is wrong ("unknown option --x", "--type needs
// a value", ...), when an option is unknown, ambiguous or misses or has a value it must not have.
bool TakeOptions(const std::vector<std::string>& words, const OptionSet& allowed, OptionsEnd end,
                 Args* args, std::string* error);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_OPTIONS_H_
