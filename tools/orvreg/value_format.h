// How a value reads on screen: its type's name and its data shown by type.
#ifndef ORVANTA_TOOLS_ORVREG_VALUE_FORMAT_H_
#define ORVANTA_TOOLS_ORVREG_VALUE_FORMAT_H_

#include <string>
#include <vector>

#include "orvanta/platform.h"

namespace orvreg {

std::string TypeName(DWORD type);

// One line per entry: a text, a double word as 0x hex, bytes as hex pairs, a list one string a
// line. Data that does not fit its type (a text of odd size, say) is shown as bytes.
std::vector<std::string> FormatData(DWORD type, const std::vector<BYTE>& data);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_VALUE_FORMAT_H_
