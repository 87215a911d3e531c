// A commit writes the hive's data file, and a publication of the machine hive for the users who
// may not write it writes one of its published copies; inotify wakes the tool on either, and the
// key is read again when the hive's state moved. SIGINT and SIGTERM come through a signalfd.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/store/hive.h"
#include "platform/store/hive_location.h"
#include "platform/store/published_page.h"
#include "tools/orvreg/watch_wait.h"

namespace orvreg {
namespace {

namespace store = orvanta::store;

constexpr char kDataFile[] = "data.mdb";

// A publication makes its copy current (through the published page, a shared map, which inotify
// does not see) just after it writes the copy, a hive that is being made may not read yet, and readers
// get a commit a moment after the data file names it: after such a wake the state is looked at
// again this often, for a while, until it moved or read.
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
    if (name == kDataFile || name == store::kPublishedFile) change = true;
    if (name == store::kCopyFiles[0] || name == store::kCopyFiles[1]) change = *publication = true;
  }
  return change;
}

class HiveWaiter final : public ChangeWaiter {
 public:
  HiveWaiter(store::Hive& hive, std::string folder, int signals, int inotify, int watch, bool own)
      : hive_(hive),
        folder_(std::move(folder)),
        signals_(signals),
        inotify_(inotify),
        watch_(watch),
        own_(own),
        version_(StateThatReadsSee(hive)) {}
  ~HiveWaiter() override {
    close(signals_);
    close(inotify_);
  }
  HiveWaiter(const HiveWaiter&) = delete;
  HiveWaiter& operator=(const HiveWaiter&) = delete;

  Wake Wait(std::string* why) override {
    alignas(inotify_event) char buffer[16384];
    while (true) {
      pollfd waits[] = {{signals_, POLLIN, 0}, {inotify_, POLLIN, 0}};
      int ready = poll(waits, 2, rechecks_ > 0 ? kRecheckMs : -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Failed(Reason("poll"), why);
      if (waits[0].revents != 0) return Wake::kStop;
      bool publication = false;
      if (waits[1].revents != 0) {
        ssize_t size = read(inotify_, buffer, sizeof buffer);
        if (size < 0 && errno != EINTR && errno != EAGAIN) return Failed(Reason("inotify"), why);
        if (!own_) {
          // Something was made on the way to the hive's folder: look again for the folder.
          inotify_rm_watch(inotify_, watch_);
          watch_ = WatchFolder(inotify_, folder_, &own_);
          if (watch_ < 0) return Failed(folder_ + ": cannot watch", why);
        } else if (size > 0 && !TellsOfChange(buffer, size, &publication)) {
          continue;
        }
        if (publication) rechecks_ = kRechecks;
      } else if (rechecks_ > 0) {
        --rechecks_;
      }
      now_ = hive_.Version();
      if (now_ == version_) continue;
      read_state_ = StateThatReadsSee(hive_);
      return Wake::kChanged;
    }
  }

  void Read(bool read) override {
    if (!read) {
      rechecks_ = kRechecks;
      return;
    }
    version_ = read_state_;
    rechecks_ = read_state_ == now_ ? 0 : kRechecks;
  }

 private:
  static Wake Failed(std::string reason, std::string* why) {
    *why = std::move(reason);
    return Wake::kCannotWait;
  }

  store::Hive& hive_;
  std::string folder_;
  int signals_;
  int inotify_;
  int watch_;
  bool own_;
  std::uint64_t version_;         // the state that the last read saw
  std::uint64_t now_ = 0;         // the hive's state at the last wake
  std::uint64_t read_state_ = 0;  // what a read begun at the last wake sees
  int rechecks_ = 0;
};

}  // namespace

std::unique_ptr<ChangeWaiter> StartWaiting(const KeyName& top, std::string* why) {
  store::Root root = top.root == HKEY_LOCAL_MACHINE ? store::Root::kMachine : store::Root::kUser;
  std::string folder = store::LocateHive(root).folder;
  if (folder.empty()) {
    *why = "the hive's folder cannot be placed";
    return nullptr;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  int signals = signalfd(-1, &stop, SFD_CLOEXEC);
  int inotify = inotify_init1(IN_CLOEXEC);
  bool own = false;
  int watch = inotify < 0 ? -1 : WatchFolder(inotify, folder, &own);
  if (signals < 0 || inotify < 0 || watch < 0) {
    *why = signals < 0 || inotify < 0 ? Reason("cannot wait for changes")
                                      : folder + ": cannot watch: " + std::strerror(errno);
    if (signals >= 0) close(signals);
    if (inotify >= 0) close(inotify);
    return nullptr;
  }
  return std::make_unique<HiveWaiter>(store::Hive::Of(root), folder, signals, inotify, watch, own);
}

std::string LocalTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
  return stamp;
}

}  // namespace orvreg
