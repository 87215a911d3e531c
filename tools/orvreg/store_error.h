// Store failures told in words, with the hive's own account of what is wrong.
#ifndef ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_
#define ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_

#include <string>

#include "orvanta/platform.h"
#include "tools/orvreg/key_name.h"

namespace orvreg {

// "no such key", "access denied", ... for a registry status.
const char* ExplainStatus(LONG status);

// A status of `root` for a message: what it means, the hive's account of why when it has one, the
// code last ("access denied: /var/...: this user may read the hive but not write it (error 5)"),
// and, where write access is what was missing, how to get it.
std::string StatusText(HKEY root, LONG status);

// "orvreg COMMAND: KEY: StatusText" on standard error.
void ReportStoreError(const char* command, const KeyName& key, LONG status);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_
