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

// The data of a value in the JSON form of its type: a text for REG_SZ and REG_EXPAND_SZ, a number
// for a REG_DWORD, an array of texts for a REG_MULTI_SZ, a string of hex pairs for any other type.
// Only for data that fits its type (value_format.h DataProblem).
std::string JsonData(DWORD type, const std::vector<BYTE>& data);

// The fields of a value object that hold its data: "data" in the JSON form of its type; or, where
// the data does not fit its type, "malformed" (why) and "bytes" (the data as hex pairs) instead,
// so that "data" is always of the one JSON type of the value's type.
std::string JsonDataFields(DWORD type, const std::vector<BYTE>& data);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_JSON_H_
