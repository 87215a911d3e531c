// Platform types of the Orvanta settings library.
//
// The library's interface speaks in the types of its Windows original: registry key handles and
// their two roots, access masks, value types, error codes and the critical section. On Windows
// they are <windows.h>'s own, which this header includes (a caller may include it before or
// after). On Linux this header defines them with the same names, values and widths, so that
// callers' code reads the same on both platforms. A DWORD or LONG is 32 bits there as on Windows
// (unlike Linux's `unsigned long`).
#ifndef ORVANTA_PLATFORM_H_
#define ORVANTA_PLATFORM_H_

#if defined(_WIN32)

#include <windows.h>

#else

#include <pthread.h>

#include <cstdint>

#include "orvanta/export.h"

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using LSTATUS = LONG;
using REGSAM = DWORD;

// A registry key handle: one of the two roots below, or a handle that an open or create returned.
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

// The two roots of the registry store.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

// Access rights of a key handle.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
/// Read access: query values, list sub-keys and values.
inline constexpr REGSAM KEY_READ =
    READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
/// Write access: set and delete values, create and delete sub-keys.
inline constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types. Text is UTF-16LE in the store; sizes are in bytes and count the terminator.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;         ///< zero-terminated text
inline constexpr DWORD REG_EXPAND_SZ = 2;  ///< text, read as it stands (never expanded)
inline constexpr DWORD REG_BINARY = 3;     ///< a block of bytes
inline constexpr DWORD REG_DWORD = 4;      ///< an unsigned 32-bit number, little-endian
inline constexpr DWORD REG_MULTI_SZ = 7;   ///< zero-terminated texts in a row, then one more zero

// Options and dispositions of RegCreateKeyExW.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Error codes. Registry operations return ERROR_SUCCESS (0) or one of these.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;  ///< no such key or value
inline constexpr LONG ERROR_ACCESS_DENIED = 5;   ///< the handle or the hive does not allow it
inline constexpr LONG ERROR_INVALID_HANDLE = 6;  ///< not a handle of an open key
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_WRITE_FAULT = 29;        ///< the hive could not be written
inline constexpr LONG ERROR_READ_FAULT = 30;         ///< the hive could not be read
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;  ///< a missing argument or an over-long name
inline constexpr LONG ERROR_DISK_FULL = 112;         ///< the hive has no room for the change
inline constexpr LONG ERROR_BAD_PATHNAME = 161;      ///< a key path with an empty component
inline constexpr LONG ERROR_MORE_DATA = 234;  ///< the buffer is too small; the size says how big
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;  ///< an index past the last sub-key or value
inline constexpr LONG ERROR_BADDB = 1009;         ///< the hive is corrupt or of an unknown format
inline constexpr LONG ERROR_KEY_DELETED = 1018;   ///< the key of this handle has been deleted
inline constexpr LONG ERROR_NO_SYSTEM_RESOURCES = 1450;  ///< no reader of the hive to be had in time

// A process-wide recursive lock.
struct CRITICAL_SECTION {
  pthread_mutex_t native;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

ORVANTA_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
ORVANTA_API void EnterCriticalSection(LPCRITICAL_SECTION section);
ORVANTA_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
ORVANTA_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

#endif  // defined(_WIN32)

#endif  // ORVANTA_PLATFORM_H_
