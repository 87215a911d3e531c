// A commit writes the hive's data file, and a publication of the machine hive for the users who
// may not write it writes one of its published copies; inotify wakes the watch on either, and the
// key is read again when the hive's state moved. The whole hive is watched: a change anywhere in
// it wakes the watch, and the reader tells whether it was below the key.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "admin/admin.h"
#include "platform/store/engine/hive.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/files/hive_location.h"
#include "platform/store/published/published_page.h"

namespace orvanta::admin {
namespace {

// A publication makes its copy current (through the published page, a shared map, which inotify
// does not see) just after it writes the copy, a hive that is being made may not read yet, and
// readers get a commit a moment after the data file names it: after such a wake the state is looked
// at again this often, for a while, until it moved or read.
constexpr int kRecheckMs = 20;
constexpr int kRechecks = 250;

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The state that a read begun now sees. A commit names its state in the hive's data file a moment
// before readers are given it (in LMDB's lock file): a wake in between must read again later.
std::uint64_t StateThatReadsSee(store::Hive& hive) {
  std::uint64_t seen = 0;
  hive.Read([&](store::Tx& tx) {
    seen = tx.SnapshotId();
    return ERROR_SUCCESS;
  });
  // Readers of published copies move to the other one as soon as the published page says so.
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
    if (name == store::kDataFile || name == store::kPublishedFile) change = true;
    if (name == store::kCopyFiles[0] || name == store::kCopyFiles[1]) change = *publication = true;
  }
  return change;
}

ChangeWatch::Wake Failed(std::string reason, std::string* why) {
  *why = std::move(reason);
  return ChangeWatch::Wake::kCannotWait;
}

}  // namespace

struct ChangeWatch::State {
  State(store::Hive& watched, std::string hive_folder, int stop_signal, int events,
        int folder_watch, bool own_folder)
      : hive(watched),
        folder(std::move(hive_folder)),
        stop(stop_signal),
        inotify(events),
        watch(folder_watch),
        own(own_folder),
        version(StateThatReadsSee(watched)) {}
  ~State() { close(inotify); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  store::Hive& hive;
  std::string folder;
  int stop;
  int inotify;
  int watch;
  bool own;
  std::uint64_t version;         // the state that the last read saw
  std::uint64_t now = 0;         // the hive's state at the last wake
  std::uint64_t read_state = 0;  // what a read begun at the last wake sees
  int rechecks = 0;
};

ChangeWatch::ChangeWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChangeWatch::~ChangeWatch() = default;

std::unique_ptr<ChangeWatch> ChangeWatch::Start(HKEY root, const std::wstring& /*path*/,
                                                StopSignal stop, std::string* why) {
  store::Root hive = root == HKEY_LOCAL_MACHINE ? store::Root::kMachine : store::Root::kUser;
  std::string folder = store::LocateHive(hive).folder;
  if (folder.empty()) {
    *why = "the hive's folder cannot be placed";
    return nullptr;
  }
  int inotify = inotify_init1(IN_CLOEXEC);
  if (inotify < 0) {
    *why = Reason("cannot wait for changes");
    return nullptr;
  }
  bool own = false;
  int watch = WatchFolder(inotify, folder, &own);
  if (watch < 0) {
    *why = folder + ": cannot watch: " + std::strerror(errno);
    close(inotify);
    return nullptr;
  }
  return std::unique_ptr<ChangeWatch>(new ChangeWatch(
      std::make_unique<State>(store::Hive::Of(hive), folder, stop, inotify, watch, own)));
}

ChangeWatch::Wake ChangeWatch::Wait(std::string* why) {
  State& s = *state_;
  alignas(inotify_event) char buffer[16384];
  while (true) {
    pollfd waits[] = {{s.stop, POLLIN, 0}, {s.inotify, POLLIN, 0}};
    int ready = poll(waits, 2, s.rechecks > 0 ? kRecheckMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Failed(Reason("poll"), why);
    if (waits[0].revents != 0) return Wake::kStop;
    bool publication = false;
    if (waits[1].revents != 0) {
      ssize_t size = read(s.inotify, buffer, sizeof buffer);
      if (size < 0 && errno != EINTR && errno != EAGAIN) return Failed(Reason("inotify"), why);
      if (!s.own) {
        // Something was made on the way to the hive's folder: look again for the folder.
        inotify_rm_watch(s.inotify, s.watch);
        s.watch = WatchFolder(s.inotify, s.folder, &s.own);
        if (s.watch < 0) return Failed(s.folder + ": cannot watch", why);
      } else if (size > 0 && !TellsOfChange(buffer, size, &publication)) {
        continue;
      }
      if (publication) s.rechecks = kRechecks;
    } else if (s.rechecks > 0) {
      --s.rechecks;
    }
    s.now = s.hive.Version();
    if (s.now == s.version) continue;
    s.read_state = StateThatReadsSee(s.hive);
    return Wake::kChanged;
  }
}

void ChangeWatch::Read(bool read) {
  State& s = *state_;
  if (!read) {
    s.rechecks = kRechecks;
    return;
  }
  s.version = s.read_state;
  s.rechecks = s.read_state == s.now ? 0 : kRechecks;
}

}  // namespace orvanta::admin
