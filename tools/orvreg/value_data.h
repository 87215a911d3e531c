// Value data in the store's form, built from what people type: texts as UTF-16LE with their
// terminators, double words little-endian.
#ifndef ORVANTA_TOOLS_ORVREG_VALUE_DATA_H_
#define ORVANTA_TOOLS_ORVREG_VALUE_DATA_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvanta/platform.h"

namespace orvreg {

using Bytes = std::vector<BYTE>;

// REG_SZ / REG_EXPAND_SZ: the text and one zero character.
Bytes TextData(std::wstring_view text);

// REG_MULTI_SZ: each text with its zero, then one more zero. An empty entry cannot be stored
// (it would end the list), so callers refuse those first.
Bytes ListData(const std::vector<std::wstring>& texts);

Bytes DwordData(std::uint32_t value);

// Parses 1 to 8 hex digits; false for anything else.
bool ParseHex32(std::wstring_view digits, std::uint32_t* value);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_VALUE_DATA_H_
