// Reading a key object's values together: a hint to the store before most of them are read.
#ifndef ORVANTA_REGISTRY_READ_AHEAD_H_
#define ORVANTA_REGISTRY_READ_AHEAD_H_

#include "orvanta/regkey.h"

namespace orvanta::registry {

// Tells the store that most values of `key` are about to be read through this thread, so that it
// may fetch them at once (platform/key_reading.h). The reads that follow give what they would
// have given without it; a failure here only means that they look each value up.
void ReadValuesAhead(CKRegKey& key);

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_READ_AHEAD_H_
