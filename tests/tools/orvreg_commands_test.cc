// set, delete, export and import run as a process: what they change, their refusals and exit
// codes, and that a refused command changes nothing.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include "tests/support/child_process.h"
#endif
#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

using OrvregCommandsTest = OrvregTest;

const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// How a message about `args` begins: "orvreg COMMAND: ", or "orvreg: " before there is a command.
std::string MessagePrefix(const std::string& args) {
  // Without a space, find gives npos and substr takes the whole string, so a lone "delete" still
  // matches its command.
  std::string word = args.substr(0, args.find(' '));
  // A command missing from this list would be expected to report as plain "orvreg: ", and its
  // refusal cases would fail.
  for (const char* command :
       {"query", "set", "delete", "export", "import", "settings", "devices", "check", "watch"}) {
    if (word == command) return "orvreg " + word + ": ";
  }
  // Reached by "frobnicate", by "--store" and by "--bogus query HKLM", whose first word is an
  // option.
  return "orvreg: ";
}

// Every case writes to the same key, reads the whole key back and deletes it. The output is
// compared in full, so a value left over from an earlier case would show up as well.
TEST_F(OrvregCommandsTest, SetStoresEachTypeAsQueryShowsIt) {
  struct Case {
    // The words after the key, in shell quoting: '' passes an empty name, which is the key's
    // unnamed value.
    const char* args;
    // What query prints below the key's own line. A dword is shown in hex, so 42 becomes 0x2A, and
    // the second text of a REG_MULTI_SZ is indented by 25 columns to stand under the first.
    const char* shown;
  } const cases[] = {
      {"v --type REG_SZ 'a \"b\" \\ \xC3\xA9'", "    v    REG_SZ    a \"b\" \\ \xC3\xA9\n"},
      {"'' --type REG_SZ unnamed", "    (Default)    REG_SZ    unnamed\n"},
      {"v --type REG_EXPAND_SZ '%HOME%'", "    v    REG_EXPAND_SZ    %HOME%\n"},
      {"v --type REG_DWORD 42", "    v    REG_DWORD    0x2A\n"},
      {"v --type REG_DWORD 0xFFFFFFFF", "    v    REG_DWORD    0xFFFFFFFF\n"},
      {"v --type REG_BINARY 00,ab 'CD 01'", "    v    REG_BINARY    00ABCD01\n"},
      {"v --type REG_BINARY", "    v    REG_BINARY    \n"},
      {"v --type REG_MULTI_SZ one 'two words'",
       "    v    REG_MULTI_SZ    one\n                         two words\n"},
      {"v --type REG_SZ -- -dash", "    v    REG_SZ    -dash\n"},
  };
  for (const Case& c : cases) {
    ToolRun set = Orvreg(std::string("set 'HKCU\\A\\B' ") + c.args);
    EXPECT_EQ(set.exit_code, 0) << c.args << ": " << set.err;
    // Success must be silent: even a warning with exit code 0 fails here.
    EXPECT_EQ(set.err, "");
    ToolRun query = Orvreg("query 'HKCU\\A\\B'");
    EXPECT_EQ(query.out, std::string("HKEY_CURRENT_USER\\A\\B\n") + c.shown) << c.args;
    // A is created only as the parent of B, so it has a sub-key and needs --recursive. A failure
    // ends the test, since leftovers would spoil the next case.
    ASSERT_EQ(Orvreg("delete 'HKCU\\A' --recursive").exit_code, 0);
  }
}

// Options as getopt_long takes them: with "=" or the next word, anywhere among the arguments,
// whole or by a prefix that names one option, "--" ending them; a lone "-" is an argument.
TEST_F(OrvregCommandsTest, OptionsTakeEveryFormOfTheCommandLine) {
  struct Case {
    // A std::string, not a literal, because the --store cases are put together at run time from
    // the store's path.
    std::string args;
    const char* shown;  // the value w of HKCU\A afterwards
  };
  // Each accepted case sets the same value w to a different text, so a set that did nothing would
  // be caught by the text of the case before it.
  std::vector<Case> cases = {
      {"set 'HKCU\\A' w --type=REG_SZ equals", "equals"},
      {"set 'HKCU\\A' w --type REG_SZ word", "word"},
      {"set --type REG_SZ 'HKCU\\A' w first", "first"},
      {"set 'HKCU\\A' w last --type REG_SZ", "last"},
      {"set 'HKCU\\A' w --ty=REG_SZ prefix", "prefix"},
      {"set 'HKCU\\A' w --type REG_SZ -- --dashes", "--dashes"},
      {"set 'HKCU\\A' w --type=REG_SZ -", "-"},
      {"set 'HKCU\\A' w --type==REG_SZ x", nullptr},  // the value is "=REG_SZ": no type
  };
#if !defined(_WIN32)
  // The tool's own option, before the command (on Windows --store is refused in every form).
  const std::string store = "'" + store_folder() + "'";
  // The query in the loop gives no --store, so these two cases pass only if the option led to the
  // store that Orvreg itself uses.
  cases.push_back({"--store=" + store + " set 'HKCU\\A' w --type REG_SZ store", "store"});
  cases.push_back({"--st " + store + " set 'HKCU\\A' w --type REG_SZ prefixed", "prefixed"});
#endif
  for (const Case& c : cases) {
    ToolRun set = Orvreg(c.args);
    // A null text marks a command line that must be refused with 2; w then still holds the text of
    // the previous case, so there is nothing to query.
    EXPECT_EQ(set.exit_code, c.shown != nullptr ? 0 : 2) << c.args << ": " << set.err;
    if (c.shown == nullptr) continue;
    EXPECT_EQ(Orvreg("query 'HKCU\\A' w").out,
              std::string("HKEY_CURRENT_USER\\A\n    w    REG_SZ    ") + c.shown + "\n")
        << c.args;
  }
  // The fully spelled options give the reference output. It must not be empty, or three runs that
  // printed nothing would count as equal to it.
  const std::string listed = Orvreg("query 'HKCU\\A' --recursive --json").out;
  ASSERT_NE(listed, "");
  for (const char* args : {"query --json --recursive 'HKCU\\A'", "query 'HKCU\\A' --rec --j",
                           "query --js 'HKCU\\A' --recursive"}) {
    ToolRun run = Orvreg(args);
    EXPECT_EQ(run.exit_code, 0) << args << ": " << run.err;
    EXPECT_EQ(run.out, listed) << args;
  }
  ToolRun help = Orvreg("query --he");
  EXPECT_EQ(help.exit_code, 0);
  // rfind with position 0 can match only at the start, so this is a "begins with" test; the same
  // idiom is used further down.
  EXPECT_EQ(help.out.rfind("usage: orvreg query KEY [NAME] [--recursive] [--json]\n", 0), 0u)
      << help.out;
}

TEST_F(OrvregCommandsTest, DeleteRemovesValuesKeysAndTrees) {
  // Setting a value creates the keys on the way: T and T\Sub come into being here although only
  // Deep gets a value.
  ASSERT_EQ(Orvreg("set 'HKLM\\T\\Sub\\Deep' v --type REG_SZ x").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKLM\\T' v --type REG_SZ x").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKLM\\T' '' --type REG_SZ x").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKLM\\Empty' v --type REG_SZ x").exit_code, 0);

  EXPECT_EQ(Orvreg("delete 'HKLM\\T' V").exit_code, 0);  // names in any case
  EXPECT_EQ(Orvreg("delete 'HKLM\\T' ''").exit_code, 0);
  // Deleting its last value leaves the key in place. Without --recursive the query names the
  // direct sub-key Sub but not Deep below it.
  EXPECT_EQ(Orvreg("query 'HKLM\\T'").out, "HKEY_LOCAL_MACHINE\\T\nHKEY_LOCAL_MACHINE\\T\\Sub\n");
  // Despite its name this key holds the value v: a plain delete takes a key together with its
  // values, and only sub-keys make it refuse.
  EXPECT_EQ(Orvreg("delete 'HKLM\\Empty'").exit_code, 0);
  EXPECT_EQ(Orvreg("delete 'HKLM\\T' --recursive").exit_code, 0);
  // The root remains, and is still listed, when nothing is left below it.
  EXPECT_EQ(Orvreg("query HKLM").out, "HKEY_LOCAL_MACHINE\n");
}

TEST_F(OrvregCommandsTest, RefusalsHaveTheirExitCodesAndChangeNothing) {
  ASSERT_EQ(Orvreg("set 'HKLM\\T\\Sub' v --type REG_SZ x").exit_code, 0);
  // This file has two uses: it is the target of an export that must fail, and its bytes are
  // compared at the end.
  ASSERT_EQ(Orvreg("export HKLM '" + FilePath("kept.reg") + "'").exit_code, 0);
  std::string kept = ReadFile(FilePath("kept.reg"));
  std::string nine_hundred = kHeader + "[HKLM\\New]\n";
  for (int line = 3; line < 900; ++line)
    nine_hundred += "\"v" + std::to_string(line) + "\"=\"x\"\n";
  nine_hundred += "\"bad\"=hex:0q\n";
  ASSERT_TRUE(WriteFile(FilePath("900.reg"), nine_hundred));
  ASSERT_TRUE(WriteFile(FilePath("header.reg"), "Windows Registry Editor\n[HKLM\\New]\n"));
  ASSERT_TRUE(WriteFile(FilePath("open.reg"), kHeader + "[HKCU\\New]\n\"s\"=\"open\n"));
  // Nine digits: refused for their count, although the value would be just 1.
  ASSERT_TRUE(WriteFile(FilePath("dword.reg"), kHeader + "[HKCU\\New]\n\"d\"=dword:000000001\n"));
  // One character more than the 16,383 that a value name may have.
  std::string long_name(16384, 'n');
  struct Case {
    // 4294967296 is 2 to the power 32, one above the largest dword. In "-- -1" the "--" is needed
    // for -1 to arrive as data; without it the word would be read as an option.
    std::string args;
    // 2 stands for a command line that is wrong in itself, 1 for an operation that failed against
    // the store or a file. Some cases in the second group also give 2, such as deleting a root.
    int exit_code;
    // A fragment that must occur somewhere in the error output; how the message begins is checked
    // separately through MessagePrefix.
    const char* says;
  } const cases[] = {
      // 2: the command line is wrong, as its words alone show.
      {"set 'HKLM\\New' v --type REG_DWORD 4294967296", 2, "no number"},
      {"set 'HKLM\\New' v --type REG_DWORD -- -1", 2, "no number"},
      {"set 'HKLM\\New' v --type REG_DWORD 12abc", 2, "no number"},
      {"set 'HKLM\\New' v --type REG_BINARY 0", 2, "pairs of hex digits"},
      {"set 'HKLM\\New' v --type REG_BINARY zz", 2, "pairs of hex digits"},
      {"set 'HKLM\\New' v --type REG_MULTI_SZ a ''", 2, "empty text"},
      {"set 'HKLM\\New' " + long_name + " --type REG_SZ x", 2, "longer than 16,383"},
      {"set 'HKLM\\New\\\\x' v --type REG_SZ x", 2,
       "not a key path: a key name in the path is empty"},
      {"delete 'HKLM\\T\\\\Sub'", 2, "not a key path"},
      {"export 'HKLM\\\\T' -", 2, "not a key path"},
      {"watch 'HKLM\\T\\\\'", 2, "not a key path"},
      {"set 'HKLM\\New' v --type REG_SZ a b", 2, "one text"},
      {"set 'HKLM\\New' v --type REG_QWORD 1", 2, "--type must be"},
      {"set 'HKLM\\New' v x", 2, "--type is required"},
      {"set 'HKLM\\New' v --type", 2, "--type needs a value"},
      {"set 'HKLM\\New' v --type= x", 2, "--type must be"},
      {"query HKLM --recursive=yes", 2, "--recursive takes no value"},
      {"query HKLM --bogus", 2, "unknown option --bogus"},
      {"query HKLM -r", 2, "unknown option -r"},
      {"devices --a", 2, "ambiguous option --a (--available, --all-versions)"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"--bogus query HKLM", 2, "unknown option --bogus"},
      {"set 'HKLM\\New'", 2, "too few"},
      {"set 'HKEY_USERS\\x' v --type REG_SZ x", 2, "must begin with"},
      // 1: the operation failed.
      {"delete 'HKLM\\T'", 1, "has sub-keys"},
      {"delete 'HKLM\\Missing'", 1, "no such key"},
      {"delete 'HKLM\\Missing' --recursive", 1, "no such key"},
      {"delete 'HKLM\\T\\Sub' missing", 1, "no value named"},
      {"delete HKLM --recursive", 2, "root cannot be deleted"},
      {"delete 'HKLM\\T' v --recursive", 2, "exclude each other"},
      {"delete", 2, "too few"},
      {"export 'HKLM\\Missing' '" + FilePath("kept.reg") + "'", 1, "no such key"},
      {"export HKLM '" + FilePath("no/such/folder/x.reg") + "'", 1, "No such file"},
      {"export HKLM", 2, "too few"},
      {"import '" + FilePath("missing.reg") + "'", 1, "No such file"},
      {"import '" + FilePath("900.reg") + "'", 1, "line 900: bad hex byte \"0q\""},
      {"import '" + FilePath("header.reg") + "'", 1, "line 1: the file must begin with"},
      {"import '" + FilePath("open.reg") + "'", 1, "line 3: unterminated string"},
      {"import '" + FilePath("dword.reg") + "'", 1, "line 3: a dword has at most 8 hex digits"},
      {"import a b", 2, "too many"},
      {"query 'HKLM\\T' missing", 1, "no value named"},
      {"query 'HKLM\\T' v --recursive", 2, "exclude each other"},
      {"devices --configured --available", 2, "choose one"},
      {"devices --out-of-date --all-versions", 2, "goes with"},
      {"settings extra", 2, "too many"},
      {"--store", 2, "--store needs a value"},
  };
  // Taken once, after all the setup, and compared after each case, so a change is reported at the
  // command that made it.
  std::string before = Snapshot();
  for (const Case& c : cases) {
    ToolRun run = Orvreg(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    EXPECT_EQ(run.err.rfind(MessagePrefix(c.args), 0), 0u) << c.args << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(Snapshot(), before) << c.args;
  }
  EXPECT_EQ(ReadFile(FilePath("kept.reg")), kept) << "a failed export leaves its file alone";
}

// Arguments are text: bytes that are not UTF-8 make a wrong command line, refused before anything
// is changed.
TEST_F(OrvregCommandsTest, ArgumentsThatAreNotUtf8AreRefused) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows command line is UTF-16: it cannot carry bytes that are not UTF-8 "
                  "(OrvregWindowsTest.ArgumentsThatAreNotUtf16AreRefused tests what it can)";
#else
  std::string before = Snapshot();
  // The shell's printf makes the bytes: \377 is 0xFF, which never occurs in UTF-8, and \303 starts
  // a two-byte sequence whose second byte is absent. The first case puts the bad byte in the data,
  // the second in the value's name.
  for (const char* args : {"set 'HKLM\\New' v --type REG_SZ \"$(printf '\\377')\"",
                           "set 'HKLM\\New' \"$(printf 'a\\303')\" --type REG_SZ x"}) {
    ToolRun run = Orvreg(args);
    EXPECT_EQ(run.exit_code, 2) << args;
    EXPECT_NE(run.err.find("not valid UTF-8"), std::string::npos) << args << ": " << run.err;
    EXPECT_EQ(run.out, "") << args;
    EXPECT_EQ(Snapshot(), before) << args;
  }
#endif
}

TEST_F(OrvregCommandsTest, ExportRefusesANameTheFormatCannotCarry) {
  // The store accepts such a name; only the export refuses it. The line break stands in the middle
  // because $(...) strips line breaks at the end.
  ASSERT_EQ(Orvreg("set 'HKCU\\A' \"$(printf 'two\\nlines')\" --type REG_SZ x").exit_code, 0);
  ToolRun run = Orvreg("export 'HKCU\\A' '" + FilePath("a.reg") + "'");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("HKEY_CURRENT_USER\\A: a value name holds a line break"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(FilePath("a.reg"))) << "no file is left behind";
}

// Stored text may hold control characters; shown for reading they are made visible, so that they
// cannot act on the terminal, while the JSON output keeps them exactly.
TEST_F(OrvregCommandsTest, QueryShowsControlCharactersVisibly) {
  // The name is "n" and ESC. The text holds ESC [2J, the sequence that clears a terminal, and then
  // \302\233, the UTF-8 form of the control character U+009B.
  ASSERT_EQ(
      Orvreg(
          "set 'HKCU\\A' \"$(printf 'n\\033')\" --type REG_SZ \"$(printf 'a\\033[2J\\302\\233b')\"")
          .exit_code,
      0);
  EXPECT_EQ(Orvreg("query 'HKCU\\A'").out,
            "HKEY_CURRENT_USER\\A\n    n^[    REG_SZ    a^[[2J\\u009bb\n");
  // JSON requires ESC to be escaped, while U+009B may stand as its own two bytes. The literal is
  // split before "b" because \x takes every hex digit that follows and would swallow it.
  EXPECT_NE(Orvreg("query 'HKCU\\A' --json")
                .out.find("{\"name\": \"n\\u001b\", \"type\": \"REG_SZ\", \"data\": "
                          "\"a\\u001b[2J\xC2\x9B"
                          "b\"}"),
            std::string::npos);
}

TEST_F(OrvregCommandsTest, EveryCommandHasHelp) {
  for (const char* command :
       {"query", "set", "delete", "export", "import", "settings", "devices"}) {
    ToolRun run = Orvreg(std::string(command) + " --help");
    EXPECT_EQ(run.exit_code, 0) << command;
    EXPECT_EQ(run.out.rfind(std::string("usage: orvreg ") + command, 0), 0u) << run.out;
    EXPECT_GT(run.out.size(), 80u) << command << " says more than its usage line";
  }
  ToolRun all = Orvreg("--help");
  EXPECT_EQ(all.exit_code, 0);
  EXPECT_NE(all.out.find("orvreg devices"), std::string::npos);
  // No arguments at all is a wrong command line, unlike a request for help.
  EXPECT_EQ(Orvreg("").exit_code, 2);
}

TEST_F(OrvregCommandsTest, QueryJsonShowsDataByType) {
  ASSERT_EQ(Orvreg("set 'HKCU\\J' d --type REG_DWORD 7").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKCU\\J' l --type REG_MULTI_SZ a 'b\"'").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKCU\\J' s --type REG_SZ 'C:\\x'").exit_code, 0);
  ASSERT_EQ(Orvreg("set 'HKCU\\J\\Sub' b --type REG_BINARY 00ff").exit_code, 0);
  // A dword is a JSON number and a REG_MULTI_SZ an array, with quotes and backslashes escaped.
  // Without --recursive, Sub appears by name only, without its value b.
  EXPECT_EQ(Orvreg("query 'HKCU\\J' --json").out,
            "{\"keys\": [{\"key\": \"HKEY_CURRENT_USER\\\\J\", \"values\": ["
            "{\"name\": \"d\", \"type\": \"REG_DWORD\", \"data\": 7}, "
            "{\"name\": \"l\", \"type\": \"REG_MULTI_SZ\", \"data\": [\"a\", \"b\\\"\"]}, "
            "{\"name\": \"s\", \"type\": \"REG_SZ\", \"data\": \"C:\\\\x\"}], "
            "\"subkeys\": [\"Sub\"]}]}\n");
  // With --recursive the sub-key gets an object of its own. Binary data comes back in upper case,
  // 00FF for the 00ff that was set.
  EXPECT_NE(
      Orvreg("query 'HKCU\\J' --json --recursive")
          .out.find("{\"key\": \"HKEY_CURRENT_USER\\\\J\\\\Sub\", \"values\": [{\"name\": \"b\", "
                    "\"type\": \"REG_BINARY\", \"data\": \"00FF\"}], \"subkeys\": []}"),
      std::string::npos);
}

// Each field of the JSON holds one JSON type: data that does not fit its type is given as its
// bytes with why, never as a hex string in place of a text or a number. The query and the dry run
// give a value alike.
TEST_F(OrvregCommandsTest, JsonTellsMalformedDataByAFieldOfItsOwn) {
  struct Case {
    // Bytes are in little-endian order: hex(4):01,02,00,00 is 0x201, or 513, and
    // hex(1):61,00,00,00 is "a" in UTF-16 followed by its terminator.
    const char* entry;   // in a .reg file
    const char* fields;  // of the value's JSON object after its type
    const char* line;    // the dry run's TYPE DATA
  } const cases[] = {
      {"hex(1):61,00,62",
       "\"malformed\": \"a text of 3 bytes, an odd number\", \"bytes\": \"610062\"",
       "REG_SZ 610062 (a text of 3 bytes, an odd number)"},
      {"hex(2):61", "\"malformed\": \"a text of 1 byte, an odd number\", \"bytes\": \"61\"",
       "REG_EXPAND_SZ 61 (a text of 1 byte, an odd number)"},
      {"hex(4):01,02", "\"malformed\": \"a REG_DWORD of 2 bytes, not 4\", \"bytes\": \"0102\"",
       "REG_DWORD 0102 (a REG_DWORD of 2 bytes, not 4)"},
      {"hex(4):", "\"malformed\": \"a REG_DWORD of 0 bytes, not 4\", \"bytes\": \"\"",
       "REG_DWORD (a REG_DWORD of 0 bytes, not 4)"},
      // Well-formed data keeps the form callers rely on.
      {"hex(4):01,02,00,00", "\"data\": 513", "REG_DWORD 513"},
      {"hex(1):61,00,00,00", "\"data\": \"a\"", "REG_SZ \"a\""},
      {"hex:", "\"data\": \"\"", "REG_BINARY \"\""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(FilePath("v.reg"), kHeader + "[HKCU\\M]\n\"v\"=" + c.entry + "\n"));
    // The type is the first word of the dry run's line: "REG_SZ 610062 (...)" gives "REG_SZ".
    const std::string type = std::string(c.line).substr(0, std::string(c.line).find(' '));
    const std::string object = "{\"type\": \"" + type + "\", " + c.fields + "}";
    // M does not exist yet, so the key is listed as an addition before its value. The text dry run
    // below expects the same "+" for the key, which it could not show if this run had changed the
    // store.
    ToolRun dry = Orvreg("import --dry-run --json '" + FilePath("v.reg") + "'");
    EXPECT_EQ(dry.out,
              "[\n  {\"op\": \"+\", \"key\": \"HKEY_CURRENT_USER\\\\M\"},\n"
              "  {\"op\": \"+\", \"key\": \"HKEY_CURRENT_USER\\\\M\", \"name\": \"v\", "
              "\"new\": " +
                  object + "}\n]\n")
        << c.entry;
    EXPECT_EQ(Orvreg("import --dry-run '" + FilePath("v.reg") + "'").out,
              std::string("+ HKEY_CURRENT_USER\\M\n+ HKEY_CURRENT_USER\\M : v = ") + c.line + "\n")
        << c.entry;
    // Malformed data is no reason to refuse: the import succeeds and keeps the bytes as they are.
    ASSERT_EQ(Orvreg("import '" + FilePath("v.reg") + "'").exit_code, 0) << c.entry;
    // The query puts the name first inside the same object, so substr(1) drops the opening brace
    // and the rest follows the name unchanged.
    EXPECT_EQ(Orvreg("query 'HKCU\\M' v --json").out,
              "{\"keys\": [{\"key\": \"HKEY_CURRENT_USER\\\\M\", \"values\": [{\"name\": \"v\", " +
                  object.substr(1) + "]}]}\n")
        << c.entry;
    // The next case needs M to be absent again, or its dry runs would not list the key as new.
    ASSERT_EQ(Orvreg("delete 'HKCU\\M'").exit_code, 0);
  }
}

// A file for both hives, where this process may write the machine hive but not the user hive.
// The machine's part comes first; it is not applied alone, because both hives are checked before
// either is changed. Root, for its part, refuses the machine hive that another user made.
TEST_F(OrvregCommandsTest, ImportTouchingAReadOnlyHiveChangesNeither) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine runs every program as one user: there is none to drop to";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to drop to an unprivileged user";
  // Others may enter the store folder and read it, but only root can create anything in it.
  ASSERT_EQ(chmod(store_folder().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(machine_folder().c_str(), 0755), 0);
  // The owner has to be the user that DropRoot switches to; otherwise the import into the machine
  // hive alone would be refused too.
  ASSERT_EQ(chown(machine_folder().c_str(), 65534, 65534), 0);
  // The user hive belongs to root: out of the unprivileged user's reach.
  ASSERT_EQ(Orvreg("set 'HKCU\\Mine' v --type REG_SZ roots").exit_code, 0);
  std::string both = kHeader + "[HKLM\\Software]\n\"v\"=\"1\"\n[HKCU\\Mine]\n\"v\"=\"2\"\n";
  std::string machine_only = kHeader + "[HKLM\\Software]\n\"v\"=\"1\"\n";
  ASSERT_TRUE(WriteFile(FilePath("both.reg"), both));
  ASSERT_TRUE(WriteFile(FilePath("machine.reg"), machine_only));
  // The unprivileged user has to read both files, whatever umask they were created under.
  ASSERT_EQ(chmod(FilePath("both.reg").c_str(), 0644), 0);
  ASSERT_EQ(chmod(FilePath("machine.reg").c_str(), 0644), 0);
  std::string store = store_folder(), both_file = FilePath("both.reg");
  std::string machine_file = FilePath("machine.reg");
  // The unprivileged user runs this copy, which lies in the folder opened above, so the modes of
  // the build folder do not matter.
  std::string tool = ToolCopyIn(store);
  ASSERT_FALSE(tool.empty());

  // Root is dropped in a child only, since the test itself needs it again afterwards. The child
  // reports through its exit code: 10, 11 and 12 name the step that failed and cannot be confused
  // with the tool's own 0, 1 and 2.
  int refused = RunInChild([&] {
    if (!DropRoot()) return 10;
    ToolRun run = RunOrvreg(store, "import '" + both_file + "'", tool);
    if (run.err.find("HKEY_CURRENT_USER cannot be changed") == std::string::npos) return 11;
    if (run.err.find("nothing was changed") == std::string::npos) return 12;
    return run.exit_code;
  });
  EXPECT_EQ(refused, 1);
  // The machine hive's folder belongs to that user, so only that user may trust it.
  auto machine_query = [&] {
    // Gives 0 if the imported value is there, 1 if the query fails as it does for an absent key,
    // 10 if root could not be dropped and 20 for anything else.
    return RunInChild([&] {
      if (!DropRoot()) return 10;
      ToolRun run = RunOrvreg(store, "query 'HKLM\\Software'", tool);
      if (run.exit_code == 0 && run.out == "HKEY_LOCAL_MACHINE\\Software\n    v    REG_SZ    1\n") {
        return 0;
      }
      return run.exit_code == 1 ? 1 : 20;
    });
  };
  // The 1 gains its meaning from the 0 expected after the second import, which shows that this
  // user's query does succeed once the key exists.
  EXPECT_EQ(machine_query(), 1) << "the machine's part was not applied";
  // Asked as root, who owns this hive: the value is still "roots", not the "2" from the file.
  EXPECT_EQ(Orvreg("query 'HKCU\\Mine'").out,
            "HKEY_CURRENT_USER\\Mine\n    v    REG_SZ    roots\n");

  // The same user may import into the machine hive alone: the refusal was the user hive's.
  int accepted = RunInChild([&] {
    if (!DropRoot()) return 10;
    return RunOrvreg(store, "import '" + machine_file + "'", tool).exit_code;
  });
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(machine_query(), 0);
  // Root could read the files, but the tool refuses a hive folder that belongs to someone else,
  // even for a query.
  ToolRun as_root = Orvreg("query 'HKLM\\Software'");
  EXPECT_EQ(as_root.exit_code, 1);
  EXPECT_NE(as_root.err.find("owned by another user"), std::string::npos) << as_root.err;
#endif
}

}  // namespace
}  // namespace orvanta::testing
