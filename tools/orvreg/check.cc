// orvreg check [--root HKLM|HKCU]: verifies each hive's data file (and a published copy beside it)
// byte by byte, without opening it through LMDB, which would trust what the file says. The library
// checks (admin/admin.h); the tool words what it found.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "platform/registry_changes.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/printable.h"

namespace orvreg {
namespace {

namespace admin = orvanta::admin;

// A folder that cannot be opened raises `failed` but not `files`, so `failed` may be the larger of
// the two.
struct Tally {
  std::uint64_t files = 0;   // files checked
  std::uint64_t failed = 0;  // files or folders damaged or unreadable
};

// Only 1 takes the singular: 0 gives "0 pages".
std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* RootName(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

void PrintDamage(const char* root, const admin::Damage& damage) {
  std::string where;
  if (damage.at_key) {
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict on "text" + string.
    where = root;
    if (!damage.key.empty()) where.append("\\").append(Shown(damage.key));
  } else if (damage.page) {
    where = "page " + std::to_string(*damage.page);
  }
  if (damage.at_value) {
    where += (where.empty() ? "" : ": ") + std::string("value \"") + Shown(damage.value) + "\"";
  }
  std::string page =
      damage.at_key && damage.page ? " (page " + std::to_string(*damage.page) + ")" : "";
  std::printf("  %s%s%s%s\n", where.c_str(), where.empty() ? "" : ": ", damage.what.c_str(),
              page.c_str());
}

void PrintReport(const char* root, const admin::FileCheck& file) {
  std::string summary;
  if (!file.lmdb) {
    summary = file.empty ? "an empty file, not laid out yet" : "not an LMDB data file";
  } else if (file.empty) {
    summary = "no records, not laid out yet";
  } else {
    std::string format =
        file.format == 0 ? "no format record" : "format " + std::to_string(file.format);
    summary = format + ", " + Count(file.pages, "page", "pages") + ", " +
              Count(file.records, "record", "records") + ", " + Count(file.keys, "key", "keys") +
              ", " + Count(file.values, "value", "values");
  }
  std::string verdict = file.incomplete ? "memory ran out, the check is incomplete"
                        : file.clean()  ? "clean"
                                        : Count(file.damages.size(), "damage", "damages");
  std::printf("%s: %s: %s: %s\n", root, Printable(file.path).c_str(), summary.c_str(),
              verdict.c_str());
  for (const admin::Damage& damage : file.damages) PrintDamage(root, damage);
}

// Why the hive of `root` is not there: nothing stored yet, or, for a user's, no hive can be made
// where it would live (a home folder that is missing or not the user's to write).
std::string NoHive(HKEY root) {
  if (root == HKEY_CURRENT_USER && orvanta::platform::CheckWritable(HKEY_CURRENT_USER)) {
    return "no hive, and none can be made: " +
           Printable(orvanta::platform::DescribeLastFailure(HKEY_CURRENT_USER));
  }
  return "no hive (nothing stored yet)";
}

// Checks each file of the hive of `root`.
void CheckHive(HKEY root, Tally* tally) {
  const char* name = RootName(root);
  admin::HiveCheck check = admin::CheckHive(root);
  std::string shown = Printable(check.folder);
  switch (check.found) {
    case admin::HiveCheck::Found::kNoPlace:
      std::printf("%s: no place for it (no home folder): no hive\n", name);
      return;
    case admin::HiveCheck::Found::kNoFolder:
      std::printf("%s: %s: %s\n", name, shown.c_str(), NoHive(root).c_str());
      return;
    case admin::HiveCheck::Found::kFolderFailed:
      ++tally->failed;
      Fail("check", kFailed, Printable(check.problem));
      return;
    case admin::HiveCheck::Found::kFolder:
      break;
  }
  for (const admin::FileCheck& file : check.files) {
    switch (file.outcome) {
      case admin::FileCheck::Outcome::kWritersOnly:
        std::printf("%s: %s: readable by the hive's writers alone: its published copy is checked\n",
                    name, Printable(file.path).c_str());
        continue;
      case admin::FileCheck::Outcome::kUnreadable:
        ++tally->files;
        ++tally->failed;
        Fail("check", kFailed, Printable(file.problem));
        continue;
      case admin::FileCheck::Outcome::kChecked:
        ++tally->files;
        if (!file.clean()) ++tally->failed;
        PrintReport(name, file);
        continue;
    }
  }
  if (check.files.empty())
    std::printf("%s: %s: no hive (nothing stored yet)\n", name, shown.c_str());
  if (!check.intact.empty()) std::printf("%s: %s\n", name, check.intact.c_str());
}

}  // namespace

int RunCheck(const Args& args) {
  std::vector<HKEY> roots = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
  if (auto given = args.options.find("--root"); given != args.options.end()) {
    KeyName key;
    if (!ParseKeyName(given->second, &key) || !key.path.empty()) {
      return Fail("check", kUsage,
                  given->second +
                      ": --root takes HKEY_LOCAL_MACHINE (HKLM) or "
                      "HKEY_CURRENT_USER (HKCU)");
    }
    roots = {key.root};
  }
  Tally tally;
  for (HKEY root : roots) CheckHive(root, &tally);
  if (tally.failed == 0) {
    std::printf("clean: %s checked\n", Count(tally.files, "file", "files").c_str());
    return kOk;
  }
  std::printf("damage found: %s damaged or unreadable\n",
              Count(tally.failed, "file or folder", "files or folders").c_str());
  return kFailed;
}

}  // namespace orvreg
