/*
 * Splits the words after a command's name into positionals, flags and options by the lists in its
 * Command entry, then checks how many positionals there are. ParseArgs stops at the first error
 * and reports it through UsageError, which adds the usage line. KeyArgument reports through Fail
 * instead, so its message comes without one.
 */
#include <algorithm>
#include <cstdio>

#include "tools/orvreg/command.h"

namespace orvreg {
namespace {

bool Listed(const std::vector<std::string>& names, const std::string& word) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

bool UsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "orvreg %s: %s\nusage: orvreg %s\n", command.name, message.c_str(),
               command.synopsis);
  return false;
}

}  // namespace

bool ParseArgs(const Command& command, const std::vector<std::string>& words, Args* args) {
  bool options_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is too short to be an option and counts as positional. After "--" every word
    // does, so a name may begin with a dash.
    if (options_end || word.size() < 2 || word[0] != '-') {
      args->positional.push_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (Listed(command.flags, word)) {
      args->flags.insert(word);
    } else if (Listed(command.options, word)) {
      // The next word is taken whatever it looks like, even one beginning with a dash.
      if (i + 1 == words.size()) return UsageError(command, word + " needs a value");
      args->options[word] = words[++i];
    } else {
      return UsageError(command, "unknown option " + word);
    }
  }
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
  if (ParseKeyName(text, key)) {
    // Completion prints keys with a closing backslash; one is dropped here.
    if (!key->path.empty() && key->path.back() == L'\\') key->path.pop_back();
    return true;
  }
  Fail(command, kUsage,
       text + ": the key must begin with HKEY_LOCAL_MACHINE (HKLM) or HKEY_CURRENT_USER (HKCU)");
  return false;
}

}  // namespace orvreg
