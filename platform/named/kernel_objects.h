// The named kernel objects of the arbitration, under one set of names on both platforms:
// kernel32's own on Windows, the lock-file stand-ins of named_objects.h on Linux.
//
// The wait results and last-error codes that a caller tests are macros in <windows.h>, so they
// have names of their own here.
#ifndef ORVANTA_PLATFORM_NAMED_KERNEL_OBJECTS_H_
#define ORVANTA_PLATFORM_NAMED_KERNEL_OBJECTS_H_

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/named/named_objects.h"
#endif

namespace orvanta::named {

#if defined(_WIN32)
using ::CloseHandle;
using ::CreateEventW;
using ::CreateMutexW;
using ::GetLastError;
using ::HANDLE;
using ::ReleaseMutex;
using ::WaitForSingleObject;
#endif

inline constexpr DWORD kWaitForever = INFINITE;
// The wait results that leave the caller owning the mutex: it was free, or its owner ended
// without releasing it (abandoned).
inline constexpr DWORD kWaitOwned = WAIT_OBJECT_0;
inline constexpr DWORD kWaitOwnedAbandoned = WAIT_ABANDONED;
// GetLastError right after a create that made a new object.
inline constexpr DWORD kCreatedNew = ERROR_SUCCESS;

}  // namespace orvanta::named

#endif  // ORVANTA_PLATFORM_NAMED_KERNEL_OBJECTS_H_
