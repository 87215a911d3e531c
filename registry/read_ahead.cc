/*
 * Runs the platform's read-ahead on the key's handle within KeyFrame's steps and drops the result.
 */
#include "registry/read_ahead.h"

#include "platform/key_reading.h"
#include "registry/key_frame.h"

namespace orvanta::registry {

void ReadValuesAhead(CKRegKey& key) {
  KeyFrame::Run(key, kReadAccess,
                [](HKEY handle) { return platform::ReadValuesAhead(handle) == ERROR_SUCCESS; });
}

}  // namespace orvanta::registry
