// Store failures told in words, with the hive's own account of what is wrong.
#ifndef ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_
#define ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_

#include "orvanta/platform.h"
#include "tools/orvreg/key_name.h"

namespace orvreg {

void ReportStoreError(const KeyName& key, LONG status);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_
