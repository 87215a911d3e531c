// SIGINT and SIGTERM come through a signalfd, blocked for the rest of the process so that they
// only wake the watch.
#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "tools/orvreg/watch_stop.h"

namespace orvreg {

std::optional<orvanta::admin::StopSignal> WatchStop(std::string* why) {
  static int signals = -1;
  if (signals < 0) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    signals = signalfd(-1, &stop, SFD_CLOEXEC);
  }
  if (signals < 0) {
    *why = std::string("cannot wait for changes: ") + std::strerror(errno);
    return std::nullopt;
  }
  return signals;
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
