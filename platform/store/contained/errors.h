// Translation of LMDB and system errors into the registry's error codes.
#ifndef ORVANTA_PLATFORM_STORE_CONTAINED_ERRORS_H_
#define ORVANTA_PLATFORM_STORE_CONTAINED_ERRORS_H_

#include "orvanta/platform.h"

namespace orvanta::store {

enum class Direction { kRead, kWrite };

// `code` is an LMDB result or an errno value.
LONG TranslateError(int code, Direction direction);

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_CONTAINED_ERRORS_H_
