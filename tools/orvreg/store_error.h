// Store failures told in words, with the hive's own account of what is wrong.
#ifndef ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_
#define ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_

#include <string>

#include "orvanta/platform.h"
#include "tools/orvreg/key_name.h"

namespace orvreg {

// "no such key", "access denied", ... for a registry status.
const char* ExplainStatus(LONG status);

// The hive's account of why it could not be opened, or empty.
std::string HiveProblem(HKEY root);

// "orvreg: KEY: what (error N)" on standard error, then the hive's problem, if it has one.
void ReportStoreError(const KeyName& key, LONG status);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_STORE_ERROR_H_
