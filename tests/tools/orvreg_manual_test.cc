// The manual page and the bash completion against the tool itself: every command and option that
// the tool's usage lines name is in both, and key paths are completed from the store.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

// EXAMPLES_DIR has to be a string literal, since the compiler joins it to the path after it.
const std::string kSources = EXAMPLES_DIR "/../tools/orvreg/";

// Takes the list of commands from the tool's own help, so that a command or option added there is
// checked without a change to these tests.
class OrvregManualTest : public OrvregTest {
 protected:
  // Each command that `orvreg --help` lists, with the options of its own usage line.
  std::map<std::string, std::set<std::string>> CommandsAndOptions() {
    std::map<std::string, std::set<std::string>> commands;
    std::istringstream usage(Orvreg("--help").out);
    // Two spaces and a lower-case name after orvreg mark a command; a line that goes on with an
    // option, such as --store, does not match.
    const std::regex listed("^  orvreg ([a-z]+)");
    const std::regex option("--[a-z-]+");
    for (std::string line; std::getline(usage, line);) {
      std::smatch command;
      if (!std::regex_search(line, command, listed)) continue;
      std::string synopsis = Orvreg(command[1].str() + " --help").out;
      // Only the first line is the synopsis. Options mentioned in the text below it are left out,
      // as they may belong to another command.
      synopsis = synopsis.substr(0, synopsis.find('\n'));
      // The lookup makes the entry even when the command has no options, so its name is still
      // checked.
      std::set<std::string>& options = commands[command[1].str()];
      // The iterator refers to synopsis and option without copying them, so both must be named
      // objects that outlive the loop.
      for (std::sregex_iterator it(synopsis.begin(), synopsis.end(), option), end; it != end;
           ++it) {
        options.insert(it->str());
      }
    }
    return commands;
  }
};

TEST_F(OrvregManualTest, ManualAndCompletionNameEveryCommandAndOption) {
  const std::string manual = ReadFile(kSources + "orvreg.1.scd");
  const std::string completion = ReadFile(kSources + "orvreg.bash");
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(completion.empty());
  auto commands = CommandsAndOptions();
  // If the layout of the help changed and the pattern matched nothing, the loop below would have
  // nothing to check and the test would pass; this count prevents that.
  ASSERT_GE(commands.size(), 9u);
  for (const auto& [command, options] : commands) {
    // The manual must have the command in bold at the start of a line and followed by a space, so
    // a mention within a sentence does not count.
    EXPECT_NE(manual.find("\n*" + command + "* "), std::string::npos) << command;
    EXPECT_NE(completion.find(command), std::string::npos) << command;
    for (const std::string& option : options) {
      // The closing star keeps a short option from being found inside a longer one that begins
      // with the same letters.
      EXPECT_NE(manual.find("*" + option + "*"), std::string::npos) << command << " " << option;
      EXPECT_NE(completion.find(option), std::string::npos) << command << " " << option;
    }
  }
  // These belong to no single command, so the loop above does not cover them.
  for (const char* global : {"*--store*", "*--version*", "*ORVANTA_REGISTRY*", "# EXIT STATUS"}) {
    EXPECT_NE(manual.find(global), std::string::npos) << global;
  }
}

// Words separated by single spaces.
std::string Words(const std::string& text) {
  // Reading by words skips line breaks and indents alike, so two texts that are wrapped
  // differently compare equal.
  std::istringstream in(text);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The exit codes are one table: --help and the manual's EXIT STATUS give each code the same words.
TEST_F(OrvregManualTest, ExitCodesAreOneTableInHelpAndManual) {
  const std::string usage = Orvreg("--help").out;
  const std::string manual = ReadFile(kSources + "orvreg.1.scd");
  const std::size_t table = usage.find("Exit codes:\n");
  ASSERT_NE(table, std::string::npos) << usage;
  const std::size_t status = manual.find("# EXIT STATUS\n");
  ASSERT_NE(status, std::string::npos);
  // "  N  words" and continuation lines, up to the empty line.
  std::map<std::string, std::string> help;
  // 12 is the length of "Exit codes:\n", so the text starts at the first row of the table.
  std::istringstream lines(usage.substr(table + 12, usage.find("\n\n", table) - table - 12));
  std::string code;
  for (std::string line; std::getline(lines, line);) {
    // A row such as "  1  words" has its code in column 2. A continuation line has a space there
    // and leaves code as it was, so its words join the same entry.
    if (line.size() > 3 && line[2] != ' ') code = line.substr(2, 1);
    std::string& words = help[code];
    words += ' ';
    // Two spaces, one digit and two spaces put the words at column 5. Text ahead of the first code
    // would go under an empty key and upset the count of three below.
    words += line.substr(code.empty() ? 0 : 5);
  }
  ASSERT_EQ(help.size(), 3u) << usage;
  for (const auto& [number, words] : help) {
    // The search starts at the EXIT STATUS heading, so the same bold number earlier in the manual
    // is not taken for the entry.
    std::size_t entry = manual.find("*" + number + "*\n", status);
    ASSERT_NE(entry, std::string::npos) << number;
    std::size_t end = manual.find("\n\n", entry);
    // "*1*\n" is four characters, which are skipped to reach the words; the entry ends at the next
    // empty line.
    EXPECT_EQ(Words(manual.substr(entry + 4, end - entry - 4)), Words(words)) << number;
  }
}

TEST_F(OrvregManualTest, VersionIsTheProjects) {
  ToolRun run = Orvreg("--version");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "orvreg " ORVANTA_VERSION "\n");
}

TEST_F(OrvregManualTest, KeyPathsAreCompletedFromTheStore) {
  // The values serve only to make the keys: Kelvane with two subkeys, and Zeta beside it.
  ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Kelvane\\Orvanta' v --type REG_SZ 1").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Kelvane\\Other' v --type REG_SZ 1").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Zeta' v --type REG_SZ 1").exit_code, 0);
  struct Case {
    const char* word;
    const char* candidates;
  } const cases[] = {
      {"hk", "HKEY_LOCAL_MACHINE\\\nHKEY_CURRENT_USER\\\nHKLM\\\nHKCU\\\n"},
      {"HKEY_C", "HKEY_CURRENT_USER\\\n"},
      {"HKCU\\", "HKCU\\Software\\\n"},
      {"hkcu\\software\\", "hkcu\\software\\Kelvane\\\nhkcu\\software\\Zeta\\\n"},
      {"HKCU\\Software\\KEL", "HKCU\\Software\\Kelvane\\\n"},
      {"HKCU\\Software\\Kelvane\\o",
       "HKCU\\Software\\Kelvane\\Orvanta\\\nHKCU\\Software\\Kelvane\\Other\\\n"},
      {"HKCU\\Software\\Nothing\\", ""},
      {"HKLM\\", ""},
      {"Elsewhere\\", ""},
  };
  for (const Case& c : cases) {
    ToolRun run = Orvreg(std::string("complete-key '") + c.word + "'");
    // Finding no candidate is no error, even for an unknown root.
    EXPECT_EQ(run.exit_code, 0) << c.word;
    EXPECT_EQ(run.out, c.candidates) << c.word;
  }
  // The hidden command stays out of the usage.
  EXPECT_EQ(Orvreg("--help").out.find("complete-key"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::testing
