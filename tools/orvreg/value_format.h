// How a value reads on screen: its type's name and its data shown by type.
#ifndef ORVANTA_TOOLS_ORVREG_VALUE_FORMAT_H_
#define ORVANTA_TOOLS_ORVREG_VALUE_FORMAT_H_

#include <string>
#include <vector>

#include "orvanta/platform.h"

namespace orvreg {

std::string TypeName(DWORD type);

// Why `data` does not fit `type` ("a text of 3 bytes, an odd number", "a REG_DWORD of 2 bytes,
// not 4"), or empty when it does. Only such data cannot be read as its type.
std::string DataProblem(DWORD type, const std::vector<BYTE>& data);

// One line per entry: a text, a double word as 0x hex, bytes as hex pairs, a list one string a
// line. Data that does not fit its type (DataProblem) is shown as bytes.
std::vector<std::string> FormatData(DWORD type, const std::vector<BYTE>& data);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_VALUE_FORMAT_H_
