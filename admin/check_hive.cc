// A hive's check: its live data file and, for the machine hive, the published copy current when
// it is read, each verified byte by byte (platform/store/verify/verify.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "admin/admin.h"
#include "admin/intact_copy.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/published/published.h"
#include "platform/store/published/published_page.h"
#include "platform/store/verify/verify.h"
#include "platform/text/utf16.h"

namespace orvanta::admin {
namespace {

// The files of a hive that hold its settings: the live one and the machine hive's current
// published copy.
constexpr std::size_t kHiveFiles = 2;

Damage DamageOf(const store::HiveDamage& found) {
  Damage damage;
  damage.at_key = found.at_key;
  damage.key = text::ToWide(found.key);
  damage.at_value = found.at_value;
  damage.value = text::ToWide(found.value);
  if (found.page != store::kNoPage) damage.page = found.page;
  damage.what = found.what;
  return damage;
}

FileCheck Checked(std::string path, const store::HiveReport& report) {
  FileCheck file;
  file.path = std::move(path);
  file.lmdb = report.lmdb;
  file.empty = report.empty;
  file.incomplete = report.incomplete;
  file.format = report.format;
  file.pages = report.pages;
  file.records = report.records;
  file.keys = report.keys;
  file.values = report.values;
  for (const store::HiveDamage& damage : report.damages) file.damages.push_back(DamageOf(damage));
  return file;
}

}  // namespace

HiveCheck CheckHive(HKEY root) {
  HiveCheck check;
  store::HiveLocation location =
      store::LocateHive(root == HKEY_LOCAL_MACHINE ? store::Root::kMachine : store::Root::kUser);
  check.folder = location.folder;
  if (location.folder.empty()) return check;
  store::HiveFolder folder;
  LONG status = folder.Open(location, false, &check.problem);
  if (status == ERROR_FILE_NOT_FOUND) {
    check.found = HiveCheck::Found::kNoFolder;
    return check;
  }
  if (status != ERROR_SUCCESS) {
    check.found = HiveCheck::Found::kFolderFailed;
    return check;
  }
  check.found = HiveCheck::Found::kFolder;
  std::string problem;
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
      FileCheck closed;
      closed.outcome = FileCheck::Outcome::kWritersOnly;
      closed.path = location.folder + "/" + file;
      check.files.push_back(std::move(closed));
      continue;
    }
    // A copy that a writer started to rewrite while it was read is read again, as the new one.
    for (;;) {
      std::uint64_t sequence = i == 1 ? page.Sequence() : 0;
      if (i == 1)
        file = copy_file = store::kCopyFiles[store::CopyOf(store::PublicationOf(sequence))];
      reports[i] = store::HiveReport{};
      status = store::VerifyHiveFile(folder, file.c_str(), &reports[i], &problem);
      if (i == 0 || store::StayedWhole(sequence, page.SequenceAfterReads())) break;
    }
    if (status == ERROR_FILE_NOT_FOUND) continue;
    if (status != ERROR_SUCCESS) {
      FileCheck unreadable;
      unreadable.outcome = FileCheck::Outcome::kUnreadable;
      unreadable.path = location.folder + "/" + file;
      unreadable.problem = problem;
      check.files.push_back(std::move(unreadable));
      continue;
    }
    read[i] = true;
    check.files.push_back(Checked(location.folder + "/" + file, reports[i]));
  }
  if (read[0] && read[1]) {
    check.intact = IntactCopy(reports[0], reports[1], copy_file, page.PublishedTxnid());
  }
  return check;
}

}  // namespace orvanta::admin
