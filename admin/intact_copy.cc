#include "admin/intact_copy.h"

#include "platform/store/files/hive_files.h"

namespace orvanta::admin {
namespace {

using std::to_string;

bool Damaged(const store::HiveReport& report) { return !report.clean() && !report.incomplete; }

// How new the intact published copy, of transaction `held`, is beside the damaged live file.
std::string CopyAge(std::uint64_t held, const store::HiveReport& live,
                    std::optional<std::uint64_t> last_published) {
  std::string holds = "holds transaction " + to_string(held);
  if (live.txnid_known) {
    if (held == live.txnid) return holds + ", the last commit";
    if (held < live.txnid) {
      return "holds an older state (transaction " + to_string(held) + " of " +
             to_string(live.txnid) + ")";
    }
    return holds + ", though " + store::kDataFile + " says " + to_string(live.txnid);
  }
  // The live file's meta pages cannot say which commit was its last. Each commit is published as
  // it is made, so the last one published is, unless that publication failed.
  if (!last_published) return holds;
  if (held < *last_published) {
    return "holds an older state (transaction " + to_string(held) + "; " +
           to_string(*last_published) + " was published since)";
  }
  return holds + ", the last one published";
}

}  // namespace

std::string IntactCopy(const store::HiveReport& live, const store::HiveReport& published,
                       const std::string& copy, std::optional<std::uint64_t> last_published) {
  std::string live_file = store::kDataFile;
  if (Damaged(live) && published.clean()) {
    return live_file + ": damaged; " + copy + ": intact, " +
           CopyAge(published.txnid, live, last_published);
  }
  if (live.clean() && Damaged(published)) {
    return copy + ": damaged; " + live_file + ": intact, holds transaction " +
           to_string(live.txnid) + ", the last commit; the next change to the hive publishes a " +
           "new copy";
  }
  return "";
}

}  // namespace orvanta::admin
