// The registry seam: the nine registry operations that the library's code calls.
//
// They have the shapes and meanings of their Windows namesakes, so that the code above this seam
// is the same on both platforms. On Windows they are advapi32's own. On Linux they are
// implemented by platform/store over LMDB, and exported for orvreg alone (ORVANTA_ADMIN_API: no
// part of the public headers, which reach the registry through the key object).
//
// Every operation returns ERROR_SUCCESS or an error code from orvanta/platform.h. Names are
// case-insensitive and case-preserving; a key path is split at backslashes, and an empty (or null)
// path names the key itself. Sizes of value data are in bytes; text values are UTF-16LE bytes, as
// stored. Name buffers of the listing operations hold wchar_t, their capacities count wchar_t.
//
// Bad input (a null argument that is required, an invalid handle, a name component over 255
// characters, a value name over 16,383, an empty path component) gives an error code and changes
// nothing.
//
// Beyond the nine, on both platforms: platform/key_reading.h reads a key whole (all of its names,
// its values ahead), and platform/registry_changes.h applies a set of changes all or nothing,
// tells whether a root may be changed and describes the last failure, for orvreg and installers.
#ifndef ORVANTA_PLATFORM_REGISTRY_H_
#define ORVANTA_PLATFORM_REGISTRY_H_

#include <cstddef>

#include "admin/export.h"
#include "orvanta/platform.h"

namespace orvanta::platform {

// The limits of names, in UTF-16 units, held to on both platforms, so that what one refuses the
// other refuses as well: a key name, a value name, and how deep a key may lie below its root.
inline constexpr std::size_t kMaxKeyNameUnits = 255;
inline constexpr std::size_t kMaxValueNameUnits = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;

}  // namespace orvanta::platform

#if !defined(_WIN32)

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPSECURITY_ATTRIBUTES = void*;

// Opens an existing key. `options` must be 0. Asking for write access on a hive that this process
// may not write gives ERROR_ACCESS_DENIED.
ORVANTA_ADMIN_API LSTATUS RegOpenKeyExW(HKEY key, const wchar_t* sub_key, DWORD options,
                                        REGSAM desired, PHKEY result);

// Opens a key, creating it and the missing keys along its path. The class, security attributes
// and disposition are accepted as on Windows; only REG_OPTION_NON_VOLATILE is supported.
ORVANTA_ADMIN_API LSTATUS RegCreateKeyExW(HKEY key, const wchar_t* sub_key, DWORD reserved,
                                          wchar_t* class_name, DWORD options, REGSAM desired,
                                          LPSECURITY_ATTRIBUTES security, PHKEY result,
                                          DWORD* disposition);

// Closes a handle that an open or create returned. Closing a root is a no-op that succeeds.
ORVANTA_ADMIN_API LSTATUS RegCloseKey(HKEY key);

// Reads a value. Without `data`, gives its type and size. With `data`, `*size` is the capacity
// in; when the value is larger, ERROR_MORE_DATA with the size needed and `data` left alone.
ORVANTA_ADMIN_API LSTATUS RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* reserved,
                                           DWORD* type, BYTE* data, DWORD* size);

// Creates or replaces a value with `size` bytes of `data`, stored byte for byte.
ORVANTA_ADMIN_API LSTATUS RegSetValueExW(HKEY key, const wchar_t* name, DWORD reserved, DWORD type,
                                         const BYTE* data, DWORD size);

// The name of the sub-key at `index`, in the order of names compared without regard to case.
// `*name_length` is the capacity in characters (terminator included) in, the length out. Past the
// last one ERROR_NO_MORE_ITEMS; a name that does not fit ERROR_MORE_DATA, `name` left alone.
ORVANTA_ADMIN_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length,
                                        DWORD* reserved, wchar_t* class_name, DWORD* class_length,
                                        PFILETIME last_write);

// The same for the key's values, in the same order; `type`, `data` and `size` may be null, and
// are filled as RegQueryValueExW fills them.
ORVANTA_ADMIN_API LSTATUS RegEnumValueW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length,
                                        DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

// Removes a value.
ORVANTA_ADMIN_API LSTATUS RegDeleteValueW(HKEY key, const wchar_t* name);

// Removes a sub-key and its values. A key that has sub-keys of its own is not removed
// (ERROR_ACCESS_DENIED); nor is a root.
ORVANTA_ADMIN_API LSTATUS RegDeleteKeyW(HKEY key, const wchar_t* sub_key);

#endif  // !defined(_WIN32)

#endif  // ORVANTA_PLATFORM_REGISTRY_H_
