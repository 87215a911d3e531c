// The editor/user arbitration: each call tests and marks under one named mutex, so that no two
// callers anywhere (processes or threads) do so at the same time.
#include "orvanta/arbitration.h"

#include <mutex>
#include <vector>

#include "platform/failure_boundary.h"
#include "platform/named/kernel_objects.h"

static_assert(sizeof(bool) == 1, "the arbitration results are one byte");

namespace {

using orvanta::named::CloseHandle;
using orvanta::named::CreateEventW;
using orvanta::named::CreateMutexW;
using orvanta::named::GetLastError;
using orvanta::named::HANDLE;
using orvanta::named::kCreatedNew;
using orvanta::named::kWaitForever;
using orvanta::named::kWaitOwned;
using orvanta::named::kWaitOwnedAbandoned;
using orvanta::named::ReleaseMutex;
using orvanta::named::WaitForSingleObject;

// Serialises the test-and-mark steps; its existence means nothing.
constexpr wchar_t kArbitrationMutex[] = L"f717abcb-efb5-4cb0-a50d-11ccebc44960";
// Exists while an editor is in.
constexpr wchar_t kEditorMarker[] = L"689ed114-21cc-4c57-b37e-bf1d259370a8";
// Exists while at least one user is in, or an editor is in.
constexpr wchar_t kUserMarker[] = L"80d986c3-afdb-4b78-a4f7-a2443b5f9267";

// A handle closed when it goes, on every way out, unless it is kept for the rest of the process.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  bool is_open() const { return handle_ != nullptr; }
  // Kept where it stays reachable (and leak checkers see it kept, not lost); a list that cannot
  // grow throws, and the handle is then closed on the way out like any other.
  void KeepUntilTheProcessEnds() {
    static std::mutex mutex;
    static auto* kept = new std::vector<HANDLE>();
    std::lock_guard<std::mutex> lock(mutex);
    kept->push_back(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Opens a marker, creating it when nobody holds it.
HANDLE OpenMarker(const wchar_t* name) {
  return CreateEventW(nullptr, /*manual_reset=*/1, /*initial_state=*/0, name);
}

// Whether the call that just opened `marker` created it. A failure counts as "existed", so that
// it never lets anyone in.
bool CreatedJustNow(const OwnedHandle& marker) {
  return marker.is_open() && GetLastError() == kCreatedNew;
}

// Owns the mutex from construction (when held() says so) until it goes: going on without it
// would test and mark unguarded.
class MutexHold {
 public:
  MutexHold() : mutex_(CreateMutexW(nullptr, /*initial_owner=*/0, kArbitrationMutex)) {
    if (mutex_ == nullptr) return;
    // An abandoned mutex is owned all the same: its owner ended without releasing it, and the
    // markers it held went with its handles. Refusing it would also leave it owned by this
    // thread, and so keep every other caller waiting.
    DWORD waited = WaitForSingleObject(mutex_, kWaitForever);
    if (waited != kWaitOwned && waited != kWaitOwnedAbandoned) {
      CloseHandle(mutex_);
      mutex_ = nullptr;
    }
  }
  ~MutexHold() {
    if (mutex_ == nullptr) return;
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

  bool held() const { return mutex_ != nullptr; }

 private:
  HANDLE mutex_;
};

bool EnterAsUser() {
  MutexHold mutex;
  if (!mutex.held()) return false;

  // Probe for an editor by creating its marker: it exists only if an editor holds it. The probe
  // goes again on the way out, before the mutex.
  OwnedHandle probe(OpenMarker(kEditorMarker));
  if (!CreatedJustNow(probe)) return false;

  // No editor: mark this process as a user. A user marker that cannot be held refuses entry,
  // since nothing would keep an editor out.
  OwnedHandle user(OpenMarker(kUserMarker));
  if (!user.is_open()) return false;
  user.KeepUntilTheProcessEnds();
  return true;
}

bool EnterAsEditor() {
  MutexHold mutex;
  if (!mutex.held()) return false;

  // The user marker is held by every user and by an editor: creating it tells that neither is in.
  OwnedHandle user(OpenMarker(kUserMarker));
  if (!CreatedJustNow(user)) return false;
  OwnedHandle editor(OpenMarker(kEditorMarker));
  if (!CreatedJustNow(editor)) return false;

  // Both markers stay held until the process ends: the user marker keeps a second editor out,
  // the editor marker keeps users out.
  user.KeepUntilTheProcessEnds();
  editor.KeepUntilTheProcessEnds();
  return true;
}

}  // namespace

// Memory that runs out refuses entry; every handle the call opened is closed again on that way
// out too, the mutex last.
extern "C" bool EnterInstrumentUser() { return orvanta::AtBoundary(false, EnterAsUser); }

extern "C" bool EnterInstrumentEditor() { return orvanta::AtBoundary(false, EnterAsEditor); }
