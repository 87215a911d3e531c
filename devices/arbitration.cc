// The editor/user arbitration: each call tests and marks under one named mutex, so that no two
// callers anywhere (processes or threads) do so at the same time.
#include "orvanta/arbitration.h"

#include "platform/named/named_objects.h"

static_assert(sizeof(bool) == 1, "the arbitration results are one byte");

namespace {

using orvanta::named::CloseHandle;
using orvanta::named::CreateEventW;
using orvanta::named::CreateMutexW;
using orvanta::named::ERROR_SUCCESS;
using orvanta::named::GetLastError;
using orvanta::named::HANDLE;
using orvanta::named::INFINITE;
using orvanta::named::ReleaseMutex;
using orvanta::named::WAIT_OBJECT_0;
using orvanta::named::WaitForSingleObject;

// Serialises the test-and-mark steps; its existence means nothing.
constexpr wchar_t kArbitrationMutex[] = L"f717abcb-efb5-4cb0-a50d-11ccebc44960";
// Exists while an editor is in.
constexpr wchar_t kEditorMarker[] = L"689ed114-21cc-4c57-b37e-bf1d259370a8";
// Exists while at least one user is in, or an editor is in.
constexpr wchar_t kUserMarker[] = L"80d986c3-afdb-4b78-a4f7-a2443b5f9267";

// Opens the marker and tells whether this call created it. *handle is nullptr when it failed;
// a failure counts as "existed", so that it never lets anyone in.
bool CreateMarker(const wchar_t* name, HANDLE* handle) {
  *handle = CreateEventW(nullptr, /*manual_reset=*/1, /*initial_state=*/0, name);
  return *handle != nullptr && GetLastError() == ERROR_SUCCESS;
}

// Opens the mutex and waits until this call owns it. Returns nullptr when either fails: going on
// without the mutex would test and mark unguarded.
HANDLE EnterMutex() {
  HANDLE mutex = CreateMutexW(nullptr, /*initial_owner=*/0, kArbitrationMutex);
  if (mutex == nullptr) return nullptr;
  if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) {
    CloseHandle(mutex);
    return nullptr;
  }
  return mutex;
}

void LeaveMutex(HANDLE mutex) {
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

void CloseIfOpen(HANDLE handle) {
  if (handle != nullptr) CloseHandle(handle);
}

}  // namespace

extern "C" bool EnterInstrumentUser() {
  HANDLE mutex = EnterMutex();
  if (mutex == nullptr) return false;

  // Probe for an editor by creating its marker: it exists only if an editor holds it.
  HANDLE probe = nullptr;
  if (!CreateMarker(kEditorMarker, &probe)) {
    CloseIfOpen(probe);
    LeaveMutex(mutex);
    return false;
  }

  // No editor: mark this process as a user. The handle stays open until the process ends. A user
  // marker that cannot be held refuses entry, since nothing would keep an editor out.
  HANDLE user = CreateEventW(nullptr, /*manual_reset=*/1, /*initial_state=*/0, kUserMarker);
  CloseHandle(probe);  // the editor marker goes away again
  LeaveMutex(mutex);
  return user != nullptr;
}

extern "C" bool EnterInstrumentEditor() {
  HANDLE mutex = EnterMutex();
  if (mutex == nullptr) return false;

  // The user marker is held by every user and by an editor: creating it tells that neither is in.
  HANDLE user = nullptr;
  if (!CreateMarker(kUserMarker, &user)) {
    CloseIfOpen(user);
    LeaveMutex(mutex);
    return false;
  }

  HANDLE editor = nullptr;
  if (!CreateMarker(kEditorMarker, &editor)) {
    CloseIfOpen(editor);
    CloseHandle(user);
    LeaveMutex(mutex);
    return false;
  }

  // Both markers stay held until the process ends: the user marker keeps a second editor out,
  // the editor marker keeps users out.
  LeaveMutex(mutex);
  return true;
}
