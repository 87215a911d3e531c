// orvreg watch KEY [--recursive]: each change below KEY as it happens, until interrupted.
//
// A commit writes the hive's data file, and a publication of the machine hive for the users who
// may not write it renames a new snapshot.mdb into place; inotify wakes the tool on either. It
// then reads the key again through the registry calls, when the hive's state moved, and prints
// what differs from what it read before. SIGINT and SIGTERM end it with exit code 0.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/store/hive.h"
#include "platform/store/hive_location.h"
#include "platform/store/published.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/import_plan.h"
#include "tools/orvreg/import_report.h"
#include "tools/orvreg/key_reader.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/store_error.h"

namespace orvreg {
namespace {

constexpr const char* kName = "watch";
constexpr char kDataFile[] = "data.mdb";

// A publication raises the generation (through a shared map, which inotify does not see) just
// after it renames the copy into place, a hive that is being made may not read yet, and readers
// get a commit a moment after the data file names it: after such a wake the state is looked at
// again this often, for a while, until it moved or read.
constexpr int kRecheckMs = 20;
constexpr int kRechecks = 250;

// What the tool read: each key by its full name, with its values by name.
using Values = std::map<std::wstring, RegValue>;
using Tree = std::map<std::wstring, Values>;

LONG ReadTree(const KeyName& top, bool recursive, Tree* tree) {
  tree->clear();
  LONG failure = ERROR_SUCCESS;
  WalkKeys(
      top, recursive,
      [&](const KeyName& name, const KeyContents& contents) {
        Values& values = (*tree)[name.path];
        for (const RegValue& value : contents.values) values[value.name] = value;
        return true;
      },
      [&](const KeyName&, LONG status) {
        // A key deleted while it was being read is simply gone; the next wake reads again.
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_KEY_DELETED) return true;
        failure = status;
        return false;
      });
  return failure;
}

// What turned `before` into `after`, in key order.
std::vector<RealChange> Differences(HKEY root, const Tree& before, const Tree& after) {
  using Kind = RealChange::Kind;
  std::vector<RealChange> changes;
  auto old_key = before.begin();
  auto new_key = after.begin();
  while (old_key != before.end() || new_key != after.end()) {
    if (new_key == after.end() || (old_key != before.end() && old_key->first < new_key->first)) {
      changes.push_back({Kind::kDeleteKey, root, old_key->first, {}, {}});
      ++old_key;
      continue;
    }
    static const Values kNone;
    bool added = old_key == before.end() || new_key->first < old_key->first;
    if (added) changes.push_back({Kind::kAddKey, root, new_key->first, {}, {}});
    const Values& old_values = added ? kNone : old_key->second;
    for (const auto& [name, value] : new_key->second) {
      auto was = old_values.find(name);
      if (was == old_values.end()) {
        changes.push_back({Kind::kAddValue, root, new_key->first, {}, value});
      } else if (was->second.type != value.type || was->second.data != value.data) {
        changes.push_back({Kind::kChangeValue, root, new_key->first, was->second, value});
      }
    }
    for (const auto& [name, value] : old_values) {
      if (new_key->second.count(name) == 0) {
        changes.push_back({Kind::kDeleteValue, root, new_key->first, value, {}});
      }
    }
    if (!added) ++old_key;
    ++new_key;
  }
  return changes;
}

void PrintChanges(const std::vector<RealChange>& changes) {
  if (changes.empty()) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
  for (const RealChange& change : changes) {
    std::printf("%s %s\n", stamp, ChangeLine(change).c_str());
  }
  std::fflush(stdout);
}

// The state that a read begun now sees. A commit names its state in the hive's data file a moment
// before readers are given it (in LMDB's lock file): a wake in between must read again later.
std::uint64_t StateThatReadsSee(orvanta::store::Hive& hive) {
  std::uint64_t seen = 0;
  hive.Read([&](orvanta::store::Tx& tx) {
    seen = tx.SnapshotId();
    return ERROR_SUCCESS;
  });
  // Readers of published copies move to a new one as soon as the generation moves.
  return seen != 0 ? seen : hive.Version();
}

// Watches the hive's folder or, while it does not exist, the nearest folder above it, for it to
// be made. Returns the watch and whether it is the hive's own; -1 when nothing can be watched.
int WatchFolder(int inotify, const std::string& folder, bool* own) {
  int watch = inotify_add_watch(inotify, folder.c_str(),
                                IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR);
  *own = watch >= 0;
  std::string above = folder;
  while (watch < 0 && errno == ENOENT && above != "/" && above != ".") {
    std::size_t cut = above.find_last_of('/');
    above = cut == std::string::npos ? "." : cut == 0 ? "/" : above.substr(0, cut);
    watch = inotify_add_watch(inotify, above.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
  }
  return watch;
}

// Whether the events in `buffer` (`size` bytes) tell of a commit or a publication.
bool TellsOfChange(const char* buffer, ssize_t size, bool* publication) {
  bool change = false;
  for (ssize_t at = 0; at < size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    std::string name = event->len > 0 ? event->name : "";
    if (name == kDataFile || name == orvanta::store::kGenerationFile) change = true;
    if (name == orvanta::store::kSnapshotFile) change = *publication = true;
  }
  return change;
}

}  // namespace

int RunWatch(const Args& args) {
  KeyName top;
  if (!KeyArgument(kName, args.positional[0], &top)) return kUsage;
  bool recursive = args.Has("--recursive");
  orvanta::store::Root store_root =
      top.root == HKEY_LOCAL_MACHINE ? orvanta::store::Root::kMachine : orvanta::store::Root::kUser;
  std::string folder = orvanta::store::LocateHive(store_root).folder;
  if (folder.empty()) return Fail(kName, kFailed, "the hive's folder cannot be placed");

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  int signals = signalfd(-1, &stop, SFD_CLOEXEC);
  int inotify = inotify_init1(IN_CLOEXEC);
  if (signals < 0 || inotify < 0) {
    return Fail(kName, kFailed, std::string("cannot wait for changes: ") + std::strerror(errno));
  }
  bool own = false;
  int watch = WatchFolder(inotify, folder, &own);
  if (watch < 0) {
    return Fail(kName, kFailed, folder + ": cannot watch: " + std::strerror(errno));
  }
  orvanta::store::Hive& hive = orvanta::store::Hive::Of(store_root);
  std::uint64_t version = StateThatReadsSee(hive);
  Tree seen;
  if (LONG status = ReadTree(top, recursive, &seen); status && status != ERROR_FILE_NOT_FOUND) {
    ReportStoreError(top, status);
    return kFailed;
  }
  // Changes from here on are printed; scripts may wait for this line before they make one.
  std::fprintf(stderr, "orvreg watch: watching %s\n", Shown(FullName(top)).c_str());
  int rechecks = 0;
  alignas(inotify_event) char buffer[16384];
  while (true) {
    pollfd waits[] = {{signals, POLLIN, 0}, {inotify, POLLIN, 0}};
    int ready = poll(waits, 2, rechecks > 0 ? kRecheckMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Fail(kName, kFailed, std::string("poll: ") + std::strerror(errno));
    if (waits[0].revents != 0) return kOk;
    bool publication = false;
    if (waits[1].revents != 0) {
      ssize_t size = read(inotify, buffer, sizeof buffer);
      if (size < 0 && errno != EINTR && errno != EAGAIN) {
        return Fail(kName, kFailed, std::string("inotify: ") + std::strerror(errno));
      }
      if (!own) {
        // Something was made on the way to the hive's folder: look again for the folder.
        inotify_rm_watch(inotify, watch);
        watch = WatchFolder(inotify, folder, &own);
        if (watch < 0) return Fail(kName, kFailed, folder + ": cannot watch");
      } else if (size > 0 && !TellsOfChange(buffer, size, &publication)) {
        continue;
      }
      if (publication) rechecks = kRechecks;
    } else if (rechecks > 0) {
      --rechecks;
    }
    std::uint64_t now = hive.Version();
    if (now == version) continue;
    std::uint64_t read_state = StateThatReadsSee(hive);
    Tree current;
    LONG status = ReadTree(top, recursive, &current);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      // A hive that is being made may not read yet: look again for a while.
      ReportStoreError(top, status);
      rechecks = kRechecks;
      continue;
    }
    version = read_state;
    rechecks = read_state == now ? 0 : kRechecks;
    PrintChanges(Differences(top.root, seen, current));
    seen = std::move(current);
  }
}

}  // namespace orvreg
