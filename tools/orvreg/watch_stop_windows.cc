// Ctrl+C, Ctrl+Break and the console's closing set the stop event, from the console's handler,
// which runs on a thread of its own.
#include <windows.h>

#include <cstdio>
#include <system_error>

#include "tools/orvreg/watch_stop.h"

namespace orvreg {
namespace {

HANDLE stop_event = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  SetEvent(stop_event);
  return TRUE;
}

}  // namespace

std::optional<orvanta::admin::StopSignal> WatchStop(std::string* why) {
  if (stop_event == nullptr) stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_event == nullptr || !SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    *why = "cannot wait for changes: " +
           std::system_category().message(static_cast<int>(GetLastError()));
    return std::nullopt;
  }
  return stop_event;
}

std::string LocalTimeStamp() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  TIME_ZONE_INFORMATION zone;
  DWORD which = GetTimeZoneInformation(&zone);
  // The bias is what UTC is ahead of local time, in minutes.
  long bias = zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
  long east = -bias;
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u%c%02ld%02ld", local.wYear,
                local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                east < 0 ? '-' : '+', (east < 0 ? -east : east) / 60,
                (east < 0 ? -east : east) % 60);
  return stamp;
}

}  // namespace orvreg
