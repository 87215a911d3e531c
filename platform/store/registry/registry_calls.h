// What the store's registry operations share: their rights check, the read of one value, and the
// boundary that turns memory running out into an error code.
#ifndef ORVANTA_PLATFORM_STORE_REGISTRY_REGISTRY_CALLS_H_
#define ORVANTA_PLATFORM_STORE_REGISTRY_REGISTRY_CALLS_H_

#include <exception>

#include "orvanta/platform.h"
#include "platform/store/registry/handles.h"

namespace orvanta::store {

inline bool Grants(const KeyHandle& handle, REGSAM rights) { return (handle.access & rights) != 0; }

// Reads a value as RegQueryValueExW does, answering from what this thread has read lately while
// the hive is unchanged.
LONG ReadValue(KeyHandle& handle, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size);

// The registry operations never throw: memory running out is reported as such.
template <typename Call>
LSTATUS NoThrow(Call&& call) noexcept {
  try {
    return call();
  } catch (const std::exception&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_REGISTRY_REGISTRY_CALLS_H_
