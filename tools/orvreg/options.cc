#include "tools/orvreg/options.h"

#include <cstddef>

namespace orvreg {
namespace {

constexpr const char* kHelp = "--help";

struct Found {
  const std::string* name = nullptr;
  bool valued = false;
};

// The option that `given` names, whole or by a prefix of its name; `*error` says why there is none.
bool FindOption(const std::string& given, const OptionSet& allowed, Found* found,
                std::string* error) {
  std::vector<Found> prefixed;
  auto look = [&](const std::vector<std::string>& names, bool valued) {
    for (const std::string& name : names) {
      if (name == given) {
        *found = {&name, valued};
        return true;
      }
      if (name.compare(0, given.size(), given) == 0) prefixed.push_back({&name, valued});
    }
    return false;
  };
  if (look(allowed.flags, false) || look(allowed.valued, true)) return true;
  if (prefixed.size() == 1) {
    *found = prefixed[0];
    return true;
  }
  if (prefixed.empty()) {
    *error = "unknown option " + given;
    return false;
  }
  *error = "ambiguous option " + given + " (";
  for (std::size_t i = 0; i < prefixed.size(); ++i) *error += (i ? ", " : "") + *prefixed[i].name;
  *error += ")";
  return false;
}

}  // namespace

bool TakeOptions(const std::vector<std::string>& words, const OptionSet& allowed, OptionsEnd end,
                 Args* args, std::string* error) {
  OptionSet with_help = allowed;
  with_help.flags.push_back(kHelp);
  auto all_from = [&](std::size_t first) {
    for (std::size_t i = first; i < words.size(); ++i) args->positional.push_back(words[i]);
    return true;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      return all_from(i + 1);
    }
    if (word.size() < 2 || word[0] != '-') {
      if (end == OptionsEnd::kFirstArgument) return all_from(i);
      args->positional.push_back(word);
      continue;
    }
    if (word == "-h") {
      args->flags.insert(kHelp);
      return true;
    }
    std::size_t equals = word.find('=');
    if (word[1] != '-' || equals == 2) {
      *error = "unknown option " + word;
      return false;
    }
    Found found;
    if (!FindOption(word.substr(0, equals), with_help, &found, error)) return false;
    const std::string& name = *found.name;
    if (!found.valued) {
      if (equals != std::string::npos) {
        *error = name + " takes no value";
        return false;
      }
      args->flags.insert(name);
      if (name == kHelp) return true;
    } else if (equals != std::string::npos) {
      args->options[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      args->options[name] = words[++i];
    } else {
      *error = name + " needs a value";
      return false;
    }
  }
  return true;
}

}  // namespace orvreg
