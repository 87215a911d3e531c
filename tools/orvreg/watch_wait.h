// How orvreg watch sleeps until the store may have changed below its key, on each platform: on
// Linux inotify on the hive's files (the data file, or the published copies for users who read the
// published copies) and a signalfd for SIGINT and SIGTERM; on Windows RegNotifyChangeKeyValue and
// the console's Ctrl+C, Ctrl+Break and close events. Neither polls in a loop.
#ifndef ORVANTA_TOOLS_ORVREG_WATCH_WAIT_H_
#define ORVANTA_TOOLS_ORVREG_WATCH_WAIT_H_

#include <memory>
#include <string>

#include "tools/orvreg/key_name.h"

namespace orvreg {

class ChangeWaiter {
 public:
  enum class Wake {
    kChanged,     // read the key again
    kStop,        // the tool was told to stop
    kCannotWait,  // waiting cannot go on; the reason is given
  };

  virtual ~ChangeWaiter() = default;

  // Sleeps until what a read of the key sees may differ from the last read, or until the tool is
  // to stop.
  virtual Wake Wait(std::string* why) = 0;

  // Says how the read after a wake went: `read` false when the key could not be read yet, so
  // that it is read again soon.
  virtual void Read(bool read) = 0;
};

// Begins to watch `top` (with everything below it): what a read from now on sees is what the first
// wake compares with. Null, with the reason in `why`, when nothing can be watched.
std::unique_ptr<ChangeWaiter> StartWaiting(const KeyName& top, std::string* why);

// The local time, with its offset from UTC, as watch puts it before each line.
std::string LocalTimeStamp();

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_WATCH_WAIT_H_
