// The registry tells of a change through RegNotifyChangeKeyValue, once per request. The request is
// made on the key above the watched one (or on the nearest key above that which exists), for
// everything below it, so that the key's own making and deletion wake the watch too.
#include <windows.h>

#include <system_error>

#include "admin/admin.h"

namespace orvanta::admin {
namespace {

std::string Reason(LONG error) { return std::system_category().message(static_cast<int>(error)); }

}  // namespace

struct ChangeWatch::State {
  State(HKEY watched_root, std::wstring key_path, HANDLE stop_event, HANDLE changed_event)
      : root(watched_root), path(std::move(key_path)), stop(stop_event), changed(changed_event) {}
  ~State() {
    Close();
    CloseHandle(changed);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void Close() {
    if (watched != nullptr) RegCloseKey(watched);
    watched = nullptr;
  }

  // Asks to be told of the next change; false, with the reason, when that cannot be asked.
  bool Arm(std::string* why) {
    Close();
    std::wstring above = path;
    do {
      std::size_t cut = above.find_last_of(L'\\');
      above.resize(cut == std::wstring::npos ? 0 : cut);
      LONG status = RegOpenKeyExW(root, above.c_str(), 0, KEY_NOTIFY, &watched);
      if (status == ERROR_SUCCESS) break;
      watched = nullptr;
      if (status != ERROR_FILE_NOT_FOUND || above.empty()) {
        *why = "cannot watch the key: " + Reason(status);
        return false;
      }
    } while (true);
    LONG status = RegNotifyChangeKeyValue(
        watched, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE);
    if (status != ERROR_SUCCESS) {
      *why = "cannot be told of changes: " + Reason(status);
      return false;
    }
    return true;
  }

  HKEY root;
  std::wstring path;
  HANDLE stop;
  HANDLE changed;
  HKEY watched = nullptr;
};

ChangeWatch::ChangeWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChangeWatch::~ChangeWatch() = default;

std::unique_ptr<ChangeWatch> ChangeWatch::Start(HKEY root, const std::wstring& path,
                                                StopSignal stop, std::string* why) {
  HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (changed == nullptr) {
    *why = "cannot wait for changes: " + Reason(static_cast<LONG>(GetLastError()));
    return nullptr;
  }
  auto state = std::make_unique<State>(root, path, stop, changed);
  if (!state->Arm(why)) return nullptr;
  return std::unique_ptr<ChangeWatch>(new ChangeWatch(std::move(state)));
}

ChangeWatch::Wake ChangeWatch::Wait(std::string* why) {
  HANDLE waits[] = {state_->stop, state_->changed};
  DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (woken == WAIT_OBJECT_0) return Wake::kStop;
  if (woken != WAIT_OBJECT_0 + 1) {
    *why = "cannot wait for changes: " + Reason(static_cast<LONG>(GetLastError()));
    return Wake::kCannotWait;
  }
  // Asked again before the key is read, so that no change after the read goes untold.
  return state_->Arm(why) ? Wake::kChanged : Wake::kCannotWait;
}

void ChangeWatch::Read(bool /*read*/) {}

}  // namespace orvanta::admin
