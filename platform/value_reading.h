// Reading one value whole through the registry operations, whoever else writes it meanwhile.
#ifndef ORVANTA_PLATFORM_VALUE_READING_H_
#define ORVANTA_PLATFORM_VALUE_READING_H_

#include <vector>

#include "orvanta/platform.h"

namespace orvanta::platform {

// Reads the value `name` of the open key `key`: its type and size first, then exactly that many
// bytes. Another writer may lengthen the value in between: the data query's ERROR_MORE_DATA then
// gives the new type and size, and it is asked again with those, up to 32 times (each stands for
// a commit of the value), so that the read gives the value as it stood at one moment; a value
// lengthened before every try gives ERROR_MORE_DATA. When `wanted` is given and refuses the type,
// the read stops before it makes a buffer for it: ERROR_SUCCESS, with that type in `*type` and
// `*data` unchanged. Otherwise the type and the data; on failure the status, `*data` unchanged.
LSTATUS ReadValueWhole(HKEY key, const wchar_t* name, bool (*wanted)(DWORD type), DWORD* type,
                       std::vector<BYTE>* data);

}  // namespace orvanta::platform

#endif  // ORVANTA_PLATFORM_VALUE_READING_H_
