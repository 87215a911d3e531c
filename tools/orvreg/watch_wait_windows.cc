// The registry tells of a change through RegNotifyChangeKeyValue, once per request. The request is
// made on the key above KEY (or on the nearest key above that which exists), for everything below
// it, so that KEY's own making and deletion wake the tool too. Ctrl+C, Ctrl+Break and the console's
// closing end the watch.
#include <windows.h>

#include <cstdio>
#include <system_error>

#include "platform/registry.h"
#include "tools/orvreg/watch_wait.h"

namespace orvreg {
namespace {

// Set by the console's handler, which runs on a thread of its own.
HANDLE stop_event = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  SetEvent(stop_event);
  return TRUE;
}

std::string Reason(LONG error) { return std::system_category().message(static_cast<int>(error)); }

class RegistryWaiter final : public ChangeWaiter {
 public:
  RegistryWaiter(const KeyName& top, HANDLE changed) : top_(top), changed_(changed) {}
  ~RegistryWaiter() override {
    Close();
    CloseHandle(changed_);
  }
  RegistryWaiter(const RegistryWaiter&) = delete;
  RegistryWaiter& operator=(const RegistryWaiter&) = delete;

  // Asks to be told of the next change; false, with the reason, when that cannot be asked.
  bool Arm(std::string* why) {
    Close();
    std::wstring path = top_.path;
    do {
      std::size_t cut = path.find_last_of(L'\\');
      path.resize(cut == std::wstring::npos ? 0 : cut);
      LONG status = RegOpenKeyExW(top_.root, path.c_str(), 0, KEY_NOTIFY, &watched_);
      if (status == ERROR_SUCCESS) break;
      watched_ = nullptr;
      if (status != ERROR_FILE_NOT_FOUND || path.empty()) {
        *why = "cannot watch the key: " + Reason(status);
        return false;
      }
    } while (true);
    LONG status = RegNotifyChangeKeyValue(
        watched_, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, changed_, TRUE);
    if (status != ERROR_SUCCESS) {
      *why = "cannot be told of changes: " + Reason(status);
      return false;
    }
    return true;
  }

  Wake Wait(std::string* why) override {
    HANDLE waits[] = {stop_event, changed_};
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0) return Wake::kStop;
    if (woken != WAIT_OBJECT_0 + 1) {
      *why = "cannot wait for changes: " + Reason(static_cast<LONG>(GetLastError()));
      return Wake::kCannotWait;
    }
    // Asked again before the key is read, so that no change after the read goes untold.
    return Arm(why) ? Wake::kChanged : Wake::kCannotWait;
  }

  void Read(bool /*read*/) override {}

 private:
  void Close() {
    if (watched_ != nullptr) RegCloseKey(watched_);
    watched_ = nullptr;
  }

  KeyName top_;
  HANDLE changed_;
  HKEY watched_ = nullptr;
};

}  // namespace

std::unique_ptr<ChangeWaiter> StartWaiting(const KeyName& top, std::string* why) {
  if (stop_event == nullptr) stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (stop_event == nullptr || changed == nullptr || !SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    *why = "cannot wait for changes: " + Reason(static_cast<LONG>(GetLastError()));
    if (changed != nullptr) CloseHandle(changed);
    return nullptr;
  }
  auto waiter = std::make_unique<RegistryWaiter>(top, changed);
  if (!waiter->Arm(why)) return nullptr;
  return waiter;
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
