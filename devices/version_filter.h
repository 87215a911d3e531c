// The version filter of the device lists: a record's "OrvaVersion" against the data system
// version.
#ifndef ORVANTA_DEVICES_VERSION_FILTER_H_
#define ORVANTA_DEVICES_VERSION_FILTER_H_

#include "orvanta/afx.h"

namespace orvanta::devices {

// A copy of the data system version (GetOrvantaVersionString).
CString DataSystemVersion();

// The two versions are the same text without regard to letter case. The fold is the store's own
// fixed table, so the answer does not depend on the process's locale.
bool SameVersion(const CString& a, const CString& b);

}  // namespace orvanta::devices

#endif  // ORVANTA_DEVICES_VERSION_FILTER_H_
