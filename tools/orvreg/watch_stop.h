// What tells orvreg watch to stop, on each platform: on Linux a signalfd for SIGINT and SIGTERM;
// on Windows an event that the console's Ctrl+C, Ctrl+Break and close set. The library's watch
// (admin/admin.h) wakes on it.
#ifndef ORVANTA_TOOLS_ORVREG_WATCH_STOP_H_
#define ORVANTA_TOOLS_ORVREG_WATCH_STOP_H_

#include <optional>
#include <string>

#include "admin/admin.h"

namespace orvreg {

// The stop signal, made on the first call and kept for the process; none, with the reason in
// `why`, when it cannot be made.
std::optional<orvanta::admin::StopSignal> WatchStop(std::string* why);

// The local time, with its offset from UTC, as watch puts it before each line.
std::string LocalTimeStamp();

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_WATCH_STOP_H_
