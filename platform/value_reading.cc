#include "platform/value_reading.h"

#include <algorithm>
#include <utility>

#include "platform/registry.h"

namespace orvanta::platform {
namespace {

constexpr int kDataTries = 32;

}  // namespace

LSTATUS ReadValueWhole(HKEY key, const wchar_t* name, bool (*wanted)(DWORD type), DWORD* type,
                       std::vector<BYTE>* data) {
  auto refused = [&] { return wanted != nullptr && !wanted(*type); };
  DWORD size = 0;
  if (LSTATUS status = RegQueryValueExW(key, name, nullptr, type, nullptr, &size)) return status;
  std::vector<BYTE> buffer;
  for (int tries = 0; tries < kDataTries; ++tries) {
    if (refused()) return ERROR_SUCCESS;
    // Never without a buffer: a query without one gives only the size, even of a value that grew
    // again after it was found empty.
    buffer.resize(std::max<DWORD>(size, 1));
    LSTATUS status = RegQueryValueExW(key, name, nullptr, type, buffer.data(), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || refused()) return status;
    buffer.resize(size);
    *data = std::move(buffer);
    return ERROR_SUCCESS;
  }
  return ERROR_MORE_DATA;
}

}  // namespace orvanta::platform
