/*
 * Turns the words of a command line into one call of a command's function and passes on the exit
 * code it returns. The commands stand in two static tables, one printed in the usage and one left
 * out of it, and the lookup by name goes through both. RunTool parses in two passes: first the
 * tool's own options up to the command's name, then the words after that name against the
 * command's table row. The store folder is set between the passes, so it is in force before a
 * command runs. Usage goes to standard output when asked for, to standard error after a wrong
 * command line.
 */
#include "tools/orvreg/tool.h"

#include <cstdio>
#include <string>

#include "tools/orvreg/command.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/store_folder.h"

namespace orvreg {
namespace {

// Each row gives the name, synopsis, help text, options without a value, options that take one,
// the smallest and largest number of arguments, and the function to run. For query, 1 and 2 mean
// that KEY is required and NAME is not; set's static_cast<std::size_t>(-1) is the largest size_t,
// so its DATA words have no practical limit. The usage lists the rows in this order. A synopsis
// starts with the command's own name, since only "orvreg " is printed before it, and a help text
// ends without a newline, since RunTool adds one.
const Command kCommands[] = {
    {"query",
     "query KEY [NAME] [--recursive] [--json]",
     "Shows a key's values (name, type, data) and its sub-keys; with NAME, only that value\n"
     "(\"\" for the unnamed one); with --recursive, everything below the key. --json prints\n"
     "{\"keys\": [{\"key\", \"values\": [{\"name\", \"type\", \"data\"}], \"subkeys\"}]}\n"
     "(no \"subkeys\" with NAME); \"data\" is a text (REG_SZ, REG_EXPAND_SZ), a number\n"
     "(REG_DWORD), a list of texts (REG_MULTI_SZ) or a string of hex pairs (any other type).\n"
     "Data that does not fit its type has no \"data\" but \"malformed\" (why) and \"bytes\"\n"
     "(hex pairs).",
     {"--recursive", "--json"},
     {},
     1,
     2,
     RunQuery},
    {"set",
     "set KEY NAME --type TYPE [DATA...]",
     "Sets the value NAME (\"\" for the unnamed one) of KEY, creating the key when missing.\n"
     "TYPE and DATA:\n"
     "  REG_SZ, REG_EXPAND_SZ  one text\n"
     "  REG_DWORD              one number, decimal or 0x hex, 0 to 4294967295\n"
     "  REG_BINARY             hex bytes (\"00ab\", \"00,ab\" or \"00 ab\"), none for no bytes\n"
     "  REG_MULTI_SZ           the texts of the list, one argument each (none empty)\n"
     "Put -- before DATA that begins with a dash.",
     {},
     {"--type"},
     2,
     static_cast<std::size_t>(-1),
     RunSet},
    {"delete",
     "delete KEY [NAME] [--recursive]",
     "Deletes the value NAME of KEY (\"\" for the unnamed one), or without NAME the key itself.\n"
     "A key that has sub-keys is deleted, with everything below it, only with --recursive\n"
     "(in one transaction: all of it or nothing). A root cannot be deleted.",
     {"--recursive"},
     {},
     1,
     2,
     RunDelete},
    {"export",
     "export [--encoding NAME] KEY FILE",
     "Writes KEY and everything below it to FILE in the .reg format (\"Windows Registry Editor\n"
     "Version 5.00\", UTF-16LE): keys in sorted order, each key's values before its sub-keys.\n"
     "FILE is replaced only when the whole export succeeded; - writes to standard output.\n"
     "--encoding NAME writes the same lines in the code set NAME (named as for import, e.g.\n"
     "UTF-8) with no byte-order mark; import --encoding NAME reads them back (UTF-8 without\n"
     "it). A text that NAME cannot carry exactly is written as hex(1) data; a key or value\n"
     "name that it cannot carry fails the export, naming it.",
     {},
     {"--encoding"},
     2,
     2,
     RunExport},
    {"import",
     "import [--dry-run [--json]] [--lenient] [--encoding NAME] FILE",
     "Applies a .reg file (\"Windows Registry Editor Version 5.00\" in UTF-16LE or UTF-8, or\n"
     "\"REGEDIT4\"). The whole file is checked first: an error anywhere changes nothing and\n"
     "names its line. Each hive's changes are applied all or nothing (on Linux in one\n"
     "transaction); both hives are checked to be writable before either is changed, so a file\n"
     "that touches both is refused as a whole when one of them may not be written.\n"
     "By default (strict) every line that the Windows tools would skip is such an error.\n"
     "--lenient reads as they do: each such line is skipped with a warning naming it, and the\n"
     "rest is applied (exit code 0). It skips a line that is no entry, a key line without its\n"
     "], with an unknown root, an empty or too long name, or deleting a root (and the values\n"
     "after it), a value after [-key] or before any key, a value with a missing quote, an\n"
     "unknown escape, a bad dword, a bad hex byte or hex(N) type, a missing comma or text after\n"
     "its data, and a value whose continued hex data has a line of only a backslash, a # line\n"
     "(only empty and ; lines are passed over there) or a backslash that follows no comma (the\n"
     "next line is then read afresh). A file that ends inside continued hex data keeps the\n"
     "bytes read so far; a \"REGEDIT\" file imports nothing.\n"
     "Text that is not valid in its code set is refused in both modes, never replaced.\n"
     "--encoding NAME reads the 8-bit text of a file without a byte-order mark (all of a\n"
     "REGEDIT4 file's, hex(1), hex(2) and hex(7) data included) in the code set NAME, as iconv\n"
     "names it (e.g. CP1252; on Windows a code page: CP1252, 1252, ISO-8859-15, ...); UTF-8\n"
     "without it.\n"
     "Only real changes are made and counted: a value set to the type and data it has, a key\n"
     "that exists and a deletion of something absent are none. When nothing differs, nothing\n"
     "is written (no write transaction) and the tool says \"no changes\". --dry-run checks the\n"
     "file and prints the changes it would make, one a line (+ KEY, - KEY, + KEY : NAME =\n"
     "TYPE DATA, ~ KEY : NAME OLD -> NEW, - KEY : NAME; @ is the unnamed value), writing\n"
     "nothing; --json prints them as [{\"op\", \"key\", \"name\", \"old\", \"new\"}], \"old\" and\n"
     "\"new\" as {\"type\", \"data\"} (or \"malformed\" and \"bytes\", as query --json gives "
     "them).\n"
     "A dry run is refused where the import would be (a hive this process may not write),\n"
     "with the same message and exit code. FILE - is standard input.",
     {"--lenient", "--dry-run", "--json"},
     {"--encoding"},
     1,
     1,
     RunImport},
    {"settings",
     "settings [--json]",
     "Shows every named setting of the data system with the value its getter hands out now,\n"
     "whether that value is stored or the default (\"none\" where the getter has no value), and\n"
     "where it lives (root, key, value name). Changes nothing: no default is written back.\n"
     "--json prints {\"settings\": [{\"function\", \"value\", \"source\", \"key\",\n"
     "\"value_name\"}]}: \"value\" a text or null (no value), \"source\" \"stored\", \"default\" "
     "or\n"
     "\"none\", \"value_name\" a text or null (the key's unnamed value).",
     {"--json"},
     {},
     0,
     0,
     RunSettings},
    {"devices",
     "devices [--configured|--available|--out-of-date] [--all-versions] [--json]",
     "Lists the devices as the library's list functions give them: the current configuration,\n"
     "every installed device (the default), or the records written for another version of the\n"
     "data system, with whether each is configured. Without --all-versions the first two keep\n"
     "only the records of this version. The lists need write access to the machine root: a\n"
     "process without it is told so (exit code 1). --json prints {\"devices\": [{\"name\",\n"
     "\"device_type\" (a number), \"type_text\", \"configured\" (true or false, with\n"
     "--out-of-date only), and the record's texts: \"ui\", \"cfg_ui\", \"status\", \"vir_dev\",\n"
     "\"description\", \"req_dev\", \"hlp_fname\", \"hlp_flbl\", \"tune_hlp_fname\",\n"
     "\"tune_hlp_flbl\", \"direct_control_ocx\", \"version\", \"orva_version\", \"app_id\",\n"
     "\"server_name\", \"server_short_name\"}]}.",
     {"--configured", "--available", "--out-of-date", "--all-versions", "--json"},
     {},
     0,
     0,
     RunDevices},
    {"check",
     "check [--root HKLM|HKCU]",
     "Verifies the data file of each hive (or of the one --root names), and the machine hive's\n"
     "published copy where there is one, without opening them through LMDB: every page of the\n"
     "file's B-trees, every record and its checksum, and the key tree as a whole. Prints each\n"
     "damage, naming the key where the records allow, else the page. A hive that does not exist\n"
     "is clean. Exit code 0 when everything is clean, 1 when something is damaged or\n"
     "unreadable. Linux only: the registry on Windows keeps no hive files of the store.",
     {},
     {"--root"},
     0,
     0,
     RunCheck},
    {"watch",
     "watch KEY [--recursive]",
     "Prints each change of KEY's values as it happens, with --recursive of everything below\n"
     "KEY too, until interrupted (SIGINT or SIGTERM: exit code 0). Each line is the local time,\n"
     "then the change as import --dry-run shows it: + KEY, - KEY, + KEY : NAME = TYPE DATA,\n"
     "~ KEY : NAME OLD -> NEW, - KEY : NAME. The tool sleeps until the hive's files change\n"
     "(inotify; on Windows until the registry tells of a change, and Ctrl+C ends it), then\n"
     "reads the key again and compares.",
     {"--recursive"},
     {},
     1,
     1,
     RunWatch},
};

// Not in the usage: for the shell's completion, which asks the store for key paths.
const Command kHiddenCommands[] = {
    {"complete-key",
     "complete-key WORD",
     "Prints the key paths that complete WORD, one a line.",
     {},
     {},
     1,
     1,
     RunCompleteKey},
};

// Compares whole names, case included: "export" is found, "exp" and "Export" are not, although the
// usage lets options be shortened. The result points into a static table, so it stays valid and
// the caller must not free it.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  // The hidden commands are looked up like the others, so a completion script can run complete-key
  // by its name. A name that stood in both tables would find the listed command, which is searched
  // first.
  for (const Command& command : kHiddenCommands) {
    if (name == command.name) return &command;
  }
  // Null tells RunTool that the word names no command; it must be tested before the pointer is
  // used.
  return nullptr;
}

// The caller picks the stream, so that `orvreg --help` can be piped while the usage printed after
// an error stays out of a script's output.
void PrintUsage(std::FILE* out) {
  // This text is itself the format string and takes no arguments, so a percent sign added to it
  // would have to be written twice. The synopses below and the help texts in RunTool go through %s
  // and need no such care.
  std::fprintf(
      out,
      "usage: orvreg [--store DIR] COMMAND [ARGS...]\n"
      "       orvreg --version\n\n"
      "Keys are full paths below HKEY_LOCAL_MACHINE (HKLM) or HKEY_CURRENT_USER (HKCU).\n"
      "--store DIR uses the store in DIR instead of the default places (as\n"
      "ORVANTA_REGISTRY=DIR does; Linux only). orvreg COMMAND --help tells more.\n"
      "Options may come before or after the arguments, as --opt VALUE or --opt=VALUE, and\n"
      "by any prefix that names one option; -- ends them.\n\n"
      "Exit codes:\n"
      "  0  done, or nothing to do\n"
      "  1  the operation failed: a missing key or value, a refusal, a damaged hive, a bad\n"
      "     line in a file\n"
      "  2  the command line is wrong: an unknown command or option, a missing or extra\n"
      "     argument, a key path that is not one, set's DATA that does not fit its TYPE\n\n"
      "commands:\n");
  // Only kCommands is walked here, which is what keeps complete-key out of the list. A new row in
  // that table shows up without a change to this function.
  for (const Command& command : kCommands) std::fprintf(out, "  orvreg %s\n", command.synopsis);
}

}  // namespace

// The order of the checks decides which one wins when several apply: wrong options, then --help,
// --store, --version, a missing command, an unknown one, and last the command's own words. Each
// check that ends the run returns at once, so a command's function is reached only when all of
// them have passed.
int RunTool(std::vector<std::string> args) {
  // The tool's own options come before the command, as those of a command follow its name.
  Args tool;
  std::string error;
  // Parsing stops at the first word that is no option, so that a command's options are left for
  // its own row to judge. From `--store DIR query KEY --json`, tool.options gets --store with DIR,
  // and tool.positional gets query, KEY and --json. Without that stop, --json would be looked for
  // among the tool's two options.
  if (!TakeOptions(args, {{"--version"}, {"--store"}}, OptionsEnd::kFirstArgument, &tool, &error)) {
    std::fprintf(stderr, "orvreg: %s\n", error.c_str());
    PrintUsage(stderr);
    return kUsage;
  }
  // Tested before --store is applied, so the usage can be read even when the folder given with it
  // cannot be used.
  if (tool.Has("--help")) {
    PrintUsage(stdout);
    return kOk;
  }
  // This must come before command->run, or the command would work on the default store. A folder
  // that is refused counts as a wrong command line (kUsage), and the reason is printed without the
  // usage.
  if (auto store = tool.options.find("--store"); store != tool.options.end()) {
    std::string why;
    if (!UseStoreFolder(store->second, &why)) {
      std::fprintf(stderr, "orvreg: --store: %s\n", why.c_str());
      return kUsage;
    }
  }
  // Comes after --store, so `--store DIR --version` with a folder that is refused ends in that
  // error and prints no version.
  if (tool.Has("--version")) {
    std::printf("orvreg %s\n", ORVREG_VERSION);
    return kOk;
  }
  // Reached with no words at all, or with nothing but --store DIR. The code below relies on this
  // check: positional[0] and begin() + 1 need at least one word.
  if (tool.positional.empty()) {
    PrintUsage(stderr);
    return kUsage;
  }
  const Command* command = FindCommand(tool.positional[0]);
  if (command == nullptr) {
    std::fprintf(stderr, "orvreg: unknown command %s\n", Printable(tool.positional[0]).c_str());
    PrintUsage(stderr);
    return kUsage;
  }
  Args parsed;
  // The command's name is dropped and the rest is parsed by its row: query, KEY, --json becomes
  // KEY, --json. For a command given alone the range is empty. On failure nothing more is printed
  // here, unlike in the branches above.
  if (!ParseArgs(*command, {tool.positional.begin() + 1, tool.positional.end()}, &parsed)) {
    return kUsage;
  }
  // Looked at before the command runs, so asking for help with a delete or an import changes
  // nothing.
  if (parsed.Has("--help")) {
    std::printf("usage: orvreg %s\n\n%s\n", command->synopsis, command->help);
    return kOk;
  }
  // The command's own result becomes the exit code unchanged, so each Run function has to keep to
  // the codes that the usage lists.
  return command->run(parsed);
}

}  // namespace orvreg
