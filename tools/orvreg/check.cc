// orvreg check [--root HKLM|HKCU]: verifies each hive's data file (and a published copy beside it)
// byte by byte, without opening it through LMDB, which would trust what the file says.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_changes.h"
#include "platform/store/hive_files.h"
#include "platform/store/hive_location.h"
#include "platform/store/published.h"
#include "platform/store/published_page.h"
#include "platform/store/verify.h"
#include "platform/text/utf16.h"
#include "tools/orvreg/check_copies.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/printable.h"

namespace orvreg {
namespace {

namespace store = orvanta::store;

// The files of a hive that hold its settings: the live one and the machine hive's current
// published copy.
constexpr std::size_t kHiveFiles = 2;

struct Tally {
  std::uint64_t files = 0;   // files checked
  std::uint64_t failed = 0;  // files or folders damaged or unreadable
};

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void PrintDamage(const char* root, const store::HiveDamage& damage) {
  std::string where;
  if (damage.at_key) {
    std::wstring key = orvanta::text::ToWide(damage.key);
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict on "text" + string.
    where = root;
    if (!key.empty()) where.append("\\").append(Shown(key));
  } else if (damage.page != store::kNoPage) {
    where = "page " + std::to_string(damage.page);
  }
  if (damage.at_value) {
    where += (where.empty() ? "" : ": ") + std::string("value \"") +
             Shown(orvanta::text::ToWide(damage.value)) + "\"";
  }
  std::string page = damage.at_key && damage.page != store::kNoPage
                         ? " (page " + std::to_string(damage.page) + ")"
                         : "";
  std::printf("  %s%s%s%s\n", where.c_str(), where.empty() ? "" : ": ", damage.what.c_str(),
              page.c_str());
}

void PrintReport(const char* root, const std::string& path, const store::HiveReport& report) {
  std::string summary;
  if (!report.lmdb) {
    summary = report.empty ? "an empty file, not laid out yet" : "not an LMDB data file";
  } else if (report.empty) {
    summary = "no records, not laid out yet";
  } else {
    std::string format =
        report.format == 0 ? "no format record" : "format " + std::to_string(report.format);
    summary = format + ", " + Count(report.pages, "page", "pages") + ", " +
              Count(report.records, "record", "records") + ", " +
              Count(report.keys, "key", "keys") + ", " + Count(report.values, "value", "values");
  }
  std::string verdict = report.incomplete ? "memory ran out, the check is incomplete"
                        : report.clean()  ? "clean"
                                          : Count(report.damages.size(), "damage", "damages");
  std::printf("%s: %s: %s: %s\n", root, Printable(path).c_str(), summary.c_str(), verdict.c_str());
  for (const store::HiveDamage& damage : report.damages) PrintDamage(root, damage);
}

// Why the hive of `root` is not there: nothing stored yet, or, for a user's, no hive can be made
// where it would live (a home folder that is missing or not the user's to write).
std::string NoHive(store::Root root) {
  if (root == store::Root::kUser && orvanta::platform::CheckWritable(HKEY_CURRENT_USER)) {
    return "no hive, and none can be made: " +
           Printable(orvanta::platform::DescribeLastFailure(HKEY_CURRENT_USER));
  }
  return "no hive (nothing stored yet)";
}

// Checks each file of the hive of `root`.
void CheckHive(store::Root root, Tally* tally) {
  const char* name = store::RootName(root);
  store::HiveLocation location = store::LocateHive(root);
  if (location.folder.empty()) {
    std::printf("%s: no place for it (no home folder): no hive\n", name);
    return;
  }
  std::string shown = Printable(location.folder);
  store::HiveFolder folder;
  std::string problem;
  LONG status = folder.Open(location, false, &problem);
  if (status == ERROR_FILE_NOT_FOUND) {
    std::printf("%s: %s: %s\n", name, shown.c_str(), NoHive(root).c_str());
    return;
  }
  if (status != ERROR_SUCCESS) {
    ++tally->failed;
    Fail("check", kFailed, Printable(problem));
    return;
  }
  bool any = false;
  // The live environment is for its writers alone; the others read, and check, what is published.
  bool live_closed = folder.shared() && !folder.MayWrite();
  store::PublishedPage page;
  bool published = folder.shared() && page.Open(folder, false, &problem) == ERROR_SUCCESS &&
                   store::PublicationOf(page.Sequence()) != 0;
  store::HiveReport reports[kHiveFiles];
  bool read[kHiveFiles] = {};
  std::string copy_file;
  for (std::size_t i = 0; i < kHiveFiles; ++i) {
    if (i == 1 && !published) break;
    std::string file = i == 0 ? store::kDataFile : "";
    if (live_closed && i == 0 && folder.Has(store::kDataFile)) {
      std::printf("%s: %s: readable by the hive's writers alone: its published copy is checked\n",
                  name, Printable(location.folder + "/" + file).c_str());
      any = true;
      continue;
    }
    // A copy that a writer started to rewrite while it was read is read again, as the new one.
    for (;;) {
      std::uint64_t sequence = i == 1 ? page.Sequence() : 0;
      if (i == 1) file = copy_file = store::kCopyFiles[store::CopyOf(store::PublicationOf(sequence))];
      reports[i] = store::HiveReport{};
      status = store::VerifyHiveFile(folder, file.c_str(), &reports[i], &problem);
      if (i == 0 || store::StayedWhole(sequence, page.SequenceAfterReads())) break;
    }
    if (status == ERROR_FILE_NOT_FOUND) continue;
    any = true;
    ++tally->files;
    if (status != ERROR_SUCCESS) {
      ++tally->failed;
      Fail("check", kFailed, Printable(problem));
      continue;
    }
    read[i] = true;
    if (!reports[i].clean()) ++tally->failed;
    PrintReport(name, location.folder + "/" + file, reports[i]);
  }
  if (!any) std::printf("%s: %s: no hive (nothing stored yet)\n", name, shown.c_str());
  if (read[0] && read[1]) {
    std::string intact = IntactCopy(reports[0], reports[1], copy_file, page.PublishedTxnid());
    if (!intact.empty()) std::printf("%s: %s\n", name, intact.c_str());
  }
}

}  // namespace

int RunCheck(const Args& args) {
  std::vector<store::Root> roots = {store::Root::kMachine, store::Root::kUser};
  if (auto given = args.options.find("--root"); given != args.options.end()) {
    KeyName key;
    if (!ParseKeyName(given->second, &key) || !key.path.empty()) {
      return Fail("check", kUsage,
                  given->second +
                      ": --root takes HKEY_LOCAL_MACHINE (HKLM) or "
                      "HKEY_CURRENT_USER (HKCU)");
    }
    roots = {key.root == HKEY_LOCAL_MACHINE ? store::Root::kMachine : store::Root::kUser};
  }
  Tally tally;
  for (store::Root root : roots) CheckHive(root, &tally);
  if (tally.failed == 0) {
    std::printf("clean: %s checked\n", Count(tally.files, "file", "files").c_str());
    return kOk;
  }
  std::printf("damage found: %s damaged or unreadable\n",
              Count(tally.failed, "file or folder", "files or folders").c_str());
  return kFailed;
}

}  // namespace orvreg
