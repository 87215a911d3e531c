// Full key names as people write them: a root, then the path below it.
#ifndef ORVANTA_TOOLS_ORVREG_KEY_NAME_H_
#define ORVANTA_TOOLS_ORVREG_KEY_NAME_H_

#include <string>
#include <string_view>

#include "orvanta/platform.h"

namespace orvreg {

struct KeyName {
  HKEY root;
  std::wstring path;  // below the root; empty for the root itself
};

// Parses "HKEY_LOCAL_MACHINE\Software\..." (or HKLM, HKEY_CURRENT_USER, HKCU, any case).
// False when the root is none of those.
bool ParseKeyName(std::wstring_view text, KeyName* out);
bool ParseKeyName(const std::string& text, KeyName* out);  // UTF-8

// Why the store would refuse `path` (an empty component, a name over 255 characters, more than
// 512 keys deep, a zero character), or null when it would take it. Checked before anything is
// changed, so that a refusal can name the place it comes from.
const char* KeyPathProblem(std::wstring_view path);

// The status the store gives such a path (ERROR_BAD_PATHNAME for an empty component, else
// ERROR_INVALID_PARAMETER), or ERROR_SUCCESS. The system registry on Windows answers some of these
// paths with "no such key"; the tool checks them itself so that it answers alike on both.
LONG KeyPathStatus(std::wstring_view path);

// The same for a value name (at most 16,383 characters, no zero character).
const char* ValueNameProblem(std::wstring_view name);

// The full name for display.
std::wstring FullName(const KeyName& key);

// `c` as the store compares names: folded by its UTF-16 unit; a character beyond the Basic
// Multilingual Plane, which a Linux wchar_t holds whole, folds to itself.
wchar_t FoldedChar(wchar_t c);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_KEY_NAME_H_
