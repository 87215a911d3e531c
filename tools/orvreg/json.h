// JSON output for scripts: strings escaped, value data in the JSON form of its type.
#ifndef ORVANTA_TOOLS_ORVREG_JSON_H_
#define ORVANTA_TOOLS_ORVREG_JSON_H_

#include <string>
#include <string_view>
#include <vector>

#include "orvanta/platform.h"

namespace orvreg {

// A quoted JSON string of `text`.
std::string JsonString(std::wstring_view text);
std::string JsonString(std::string_view utf8);

// A text for REG_SZ and REG_EXPAND_SZ, a number for a REG_DWORD, an array of texts for a
// REG_MULTI_SZ, and a string of hex pairs for anything else (or data that does not fit its type).
std::string JsonData(DWORD type, const std::vector<BYTE>& data);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_JSON_H_
