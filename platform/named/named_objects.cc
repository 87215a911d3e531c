#include "platform/named/named_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "platform/files/trusted.h"
#include "platform/named/errors.h"
#include "platform/files/flock.h"
#include "platform/named/folder_hold.h"
#include "platform/named/problem_text.h"
#include "platform/named/runtime_folder.h"
#include "platform/named/testing.h"

namespace orvanta::named {

using files::Flock;

enum class Kind { kMutex, kMarker };

struct NamedObject {
  Kind kind;
  int fd;      // one open file description of the object's lock file
  bool owned;  // a mutex handle: WaitForSingleObject took the lock and ReleaseMutex has not
};

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

void SetLastError(DWORD error) { last_error = error; }

// The file name of an object: its name as it stands, limited to characters that make a safe file
// name. Empty when the name has others, or none.
std::string FileNameOf(LPCWSTR name) {
  if (name == nullptr || name[0] == L'\0' || name[0] == L'.') return {};
  std::string file;
  for (const wchar_t* c = name; *c != L'\0'; ++c) {
    if (*c < 0x21 || *c > 0x7E || *c == L'/' || *c == L'\\' || file.size() == 255) return {};
    file.push_back(static_cast<char>(*c));
  }
  return file;
}

// Opens a new open file description of the object's lock file in the runtime folder, counted in
// the process's hold of the folder until CloseLockFile. Returns -1 after setting the last error
// when it cannot.
int OpenLockFile(LPCWSTR name) {
  std::string file = FileNameOf(name);
  if (file.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return -1;
  }
  DWORD error = ERROR_SUCCESS;
  std::string folder_path;
  int folder = OpenRuntimeFolder(&folder_path, &error);
  if (folder < 0) {
    SetLastError(error);
    return -1;
  }
  // Only this user can write in the folder, but a FIFO or a device there is still no lock file,
  // and opening a FIFO would wait for a writer forever: it is opened without blocking, then
  // refused as no regular file.
  files::TrustRule rule;
  rule.caller_may_own = true;
  files::Problem problem;
  int fd = files::OpenFile(folder, folder_path, file.c_str(),
                           O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0600, rule, &problem);
  if (fd < 0) {
    close(folder);
    ReportProblem(problem.text);
    SetLastError(ErrorFromProblem(problem));
    return -1;
  }
  if (!HoldRuntimeFolder(folder, &error)) {
    close(fd);
    SetLastError(error);
    return -1;
  }
  return fd;
}

void CloseLockFile(int fd) {
  close(fd);
  ReleaseRuntimeFolder();
}

// Wraps a descriptor in a handle; closes it and returns nullptr when there is no memory.
HANDLE NewHandle(Kind kind, int fd) {
  HANDLE handle = new (std::nothrow) NamedObject{kind, fd, false};
  if (handle == nullptr) {
    CloseLockFile(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return handle;
}

}  // namespace

DWORD GetLastError() { return last_error; }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name) {
  if (attributes != nullptr || initial_owner != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (DWORD fault = TakeFault(Operation::kCreateMutex); fault != 0) {
    SetLastError(fault);
    return nullptr;
  }
  int fd = OpenLockFile(name);
  if (fd < 0) return nullptr;
  HANDLE handle = NewHandle(Kind::kMutex, fd);
  if (handle != nullptr) SetLastError(ERROR_SUCCESS);
  return handle;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (handle == nullptr || handle->kind != Kind::kMutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (milliseconds != INFINITE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  if (DWORD fault = TakeFault(Operation::kWait); fault != 0) {
    SetLastError(fault);
    return WAIT_FAILED;
  }
  if (Flock(handle->fd, LOCK_EX) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return WAIT_FAILED;
  }
  handle->owned = true;
  SetLastError(ERROR_SUCCESS);
  return TakeAbandonedReport() ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle) {
  if (handle == nullptr || handle->kind != Kind::kMutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!handle->owned) {
    SetLastError(ERROR_NOT_OWNER);
    return 0;
  }
  // Unlocking the description, rather than only closing it, frees the mutex also when a child
  // forked meanwhile shares the description.
  if (Flock(handle->fd, LOCK_UN) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  handle->owned = false;
  SetLastError(ERROR_SUCCESS);
  return 1;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCWSTR name) {
  if (attributes != nullptr || manual_reset == 0 || initial_state != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (DWORD fault = TakeFault(Operation::kCreateEvent); fault != 0) {
    SetLastError(fault);
    return nullptr;
  }
  int fd = OpenLockFile(name);
  if (fd < 0) return nullptr;
  // An exclusive lock on a fresh description is granted only when no description anywhere holds
  // the marker, this process's own earlier handles included.
  DWORD found = ERROR_SUCCESS;
  if (Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      SetLastError(ErrorFromErrno(errno));
      CloseLockFile(fd);
      return nullptr;
    }
    found = ERROR_ALREADY_EXISTS;
  }
  // Hold the marker with a shared lock like every other holder: a downgrade of the exclusive lock,
  // or a new lock beside the holders already there. It can only wait for another caller between
  // its own two locks, which is never long.
  if (Flock(fd, LOCK_SH) != 0) {
    SetLastError(ErrorFromErrno(errno));
    CloseLockFile(fd);
    return nullptr;
  }
  HANDLE handle = NewHandle(Kind::kMarker, fd);
  if (handle != nullptr) SetLastError(found);
  return handle;
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (handle->kind == Kind::kMutex && handle->owned) Flock(handle->fd, LOCK_UN);
  CloseLockFile(handle->fd);
  delete handle;
  SetLastError(ERROR_SUCCESS);
  return 1;
}

}  // namespace orvanta::named
