// Full key names as people write them: a root, then the path below it.
#ifndef ORVANTA_TOOLS_ORVREG_KEY_NAME_H_
#define ORVANTA_TOOLS_ORVREG_KEY_NAME_H_

#include <string>

#include "orvanta/platform.h"

namespace orvreg {

struct KeyName {
  HKEY root;
  std::wstring path;  // below the root; empty for the root itself
};

// Parses "HKEY_LOCAL_MACHINE\Software\..." (or HKLM, HKEY_CURRENT_USER, HKCU, any case).
// False when the root is none of those.
bool ParseKeyName(const std::string& text, KeyName* out);

// The full name for display.
std::wstring FullName(const KeyName& key);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_KEY_NAME_H_
