// --store DIR: the store in a folder of the user's choosing, rather than in the default places.
#ifndef ORVANTA_TOOLS_ORVREG_STORE_FOLDER_H_
#define ORVANTA_TOOLS_ORVREG_STORE_FOLDER_H_

#include <string>

namespace orvreg {

// Makes the store that the commands use the one in `folder`, as ORVANTA_REGISTRY=DIR does on
// Linux. False, with the reason in `why`, where the store cannot be moved (Windows: the registry
// is the system's).
bool UseStoreFolder(const std::string& folder, std::string* why);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_STORE_FOLDER_H_
