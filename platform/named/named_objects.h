// Named kernel objects for the arbitration between processes: a named mutex and named markers
// (the manual-reset events of the Windows original, used only for whether they exist).
//
// The functions have the names, arguments and results of their kernel32 models, so that the code
// that uses them reads as it would on Windows. On Linux each object is a lock file named by the
// object's name in the user's runtime folder (see runtime_folder.h). A lock file must be a regular
// file of the user: it is opened with O_NOFOLLOW | O_NONBLOCK, so that a symbolic link, a FIFO or
// a device in its place is refused (ERROR_ACCESS_DENIED) at once, never followed or waited on.
// While the process has any handle open it also holds the folder itself (see folder_hold.h).
//
//   mutex   A handle is one open file description of the mutex file. WaitForSingleObject takes an
//           exclusive flock on it, ReleaseMutex drops it. flock belongs to the open file
//           description, so two handles in one process exclude each other just as two processes
//           do, and the kernel drops the lock when its holder dies: a dead owner never deadlocks.
//   marker  A marker exists while some open file description holds a shared flock on its file.
//           CreateEventW opens the file afresh and tries an exclusive flock without waiting: it
//           succeeds only when nobody at all holds the marker (this process's own earlier handles
//           included), which is "created"; otherwise the marker existed already. Either way the
//           new handle ends up holding a shared lock, so it keeps the marker in existence until it
//           is closed or its process ends, however it ends. The file itself means nothing: a file
//           left behind by a dead process is no marker.
//
// The test of a marker and its creation are one step only when every caller serialises them with
// the named mutex, as the arbitration does. Descriptors are close-on-exec, so a program started
// by the caller does not inherit its place; a child made by fork() without exec shares its
// parent's open handles (and so its place) until it ends or execs.
//
// Failures set the calling thread's last-error code (GetLastError) and never raise exceptions.
#ifndef ORVANTA_PLATFORM_NAMED_NAMED_OBJECTS_H_
#define ORVANTA_PLATFORM_NAMED_NAMED_OBJECTS_H_

#include "orvanta/platform.h"

namespace orvanta::named {

// An open handle to a named object; nullptr is no handle.
struct NamedObject;
using HANDLE = NamedObject*;
using LPCWSTR = const wchar_t*;
// Security attributes are not supported; pass nullptr.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;  // only when a test asks for it, see testing.h
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Last-error codes, with their Win32 values.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;       // the runtime folder cannot be made
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;  // out of file descriptors
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;        // the runtime folder or a file is unsafe
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;       // no handle, or one of the wrong kind
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;  // the lock could not be taken
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NOT_OWNER = 288;  // ReleaseMutex by a handle that does not own it

// The calling thread's last-error code, as the last of these functions left it.
DWORD GetLastError();

// Returns a handle to the mutex called `name`, creating its file if needed, or nullptr (see
// GetLastError). The handle does not own the mutex: initial ownership and security attributes are
// not supported (pass 0). A name is 1 to 255 printable ASCII characters without '/' or '\', not
// starting with '.'.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name);

// On a mutex handle with `milliseconds` INFINITE: returns WAIT_OBJECT_0 once the handle owns the
// mutex. A previous owner that died has lost it already, so there is no abandoned state (a test
// can have the wait report one, testing::ReportNextWaitAbandoned). Returns WAIT_FAILED for any
// other handle or time-out, or when the lock cannot be taken.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Gives up the ownership that WaitForSingleObject took on this handle. 0 when it owns nothing.
BOOL ReleaseMutex(HANDLE handle);

// Returns a handle that holds the marker called `name` (a never-signalled manual-reset event),
// creating it if nobody holds it. Right after the call GetLastError is ERROR_SUCCESS when this
// call created the marker and ERROR_ALREADY_EXISTS when it existed already; on failure the result
// is nullptr and GetLastError says why. Only `manual_reset` 1, `initial_state` 0 and no
// security attributes are supported: the event is never signalled or waited on.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCWSTR name);

// Closes the handle and frees it; 0 for no handle. A marker goes away with the last handle that
// holds it; closing a mutex handle that still owns the mutex gives the ownership up.
BOOL CloseHandle(HANDLE handle);

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_NAMED_OBJECTS_H_
