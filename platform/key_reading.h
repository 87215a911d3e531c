// Reading a key whole: all of its names in one call, several of its values in one call, and its
// values read ahead of the reads that follow. The registry has no such calls; these have the
// meanings that the nine operations give them (platform/registry.h) and change nothing that those
// operations return. Where the registry is the system's, they are loops over the nine; the store
// answers each from one state. The library exports them for orvreg alone (admin/export.h).
#ifndef ORVANTA_PLATFORM_KEY_READING_H_
#define ORVANTA_PLATFORM_KEY_READING_H_

#include <cstddef>
#include <span>
#include <vector>

#include "admin/export.h"
#include "orvanta/platform.h"

namespace orvanta::platform {

// Takes the names of a listing one at a time, in the order of RegEnumKeyExW's indexes.
class NameSink {
 public:
  virtual ~NameSink() = default;
  // The number of names that will follow, at most; a hint, before the first name.
  virtual void Expect(std::size_t count) = 0;
  // A name of `length` characters (no terminator); false ends the listing.
  virtual bool Take(const wchar_t* name, std::size_t length) = 0;
};

// Whether the key at `sub_key` below the open key `key` exists, as opening it for reading and
// closing it again would tell (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, or why it cannot be told),
// without a handle of its own.
ORVANTA_ADMIN_API LSTATUS KeyExists(HKEY key, const wchar_t* sub_key);

enum class Listed { kSubKeys, kValues };

// Passes every name of the sub-keys (or values) of the open key `key` to `sink`, as listing them
// by index from 0 would give them, until the sink returns false or the names run out (then
// ERROR_SUCCESS). The handle needs the right that the index listing needs. A name longer than
// `longest` characters ends the listing before it with ERROR_MORE_DATA, as a buffer of `longest`
// + 1 characters would. What the sink throws passes through; the store's own failures are codes.
ORVANTA_ADMIN_API LSTATUS ListNames(HKEY key, Listed what, std::size_t longest, NameSink& sink);

// One value of a key as ReadValues found it: ERROR_SUCCESS with its type and data, byte for byte,
// or why not (ERROR_FILE_NOT_FOUND for a missing one).
struct ValueRead {
  LSTATUS status = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Reads the values `names` of the open key `key` into `(*values)[i]` for names[i] (`*values`
// sized to match, the memory of what it held reused). The store reads them all from one state,
// so that values committed together are seen together. The system's registry has no read of
// several values at one moment: on Windows they are read one by one, and another writer's change
// may come between. The handle needs the right that reading a value needs; a failure of the whole
// read (the key deleted, the store damaged) is the result.
ORVANTA_ADMIN_API LSTATUS ReadValues(HKEY key, std::span<const wchar_t* const> names,
                                     std::vector<ValueRead>* values);

// Says that most values of the open key `key` are about to be read through this thread: the store
// may fetch them all at once and answer the reads that follow from that, for as long as nothing is
// committed to the hive. It fails only as a read of the key would; a failure changes nothing.
ORVANTA_ADMIN_API LSTATUS ReadValuesAhead(HKEY key);

}  // namespace orvanta::platform

#endif  // ORVANTA_PLATFORM_KEY_READING_H_
