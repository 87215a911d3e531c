// Text made safe to show on a terminal: stored names and values may hold control characters,
// and printed raw they could move the cursor, rewrite the screen or break the layout.
#ifndef ORVANTA_TOOLS_ORVREG_PRINTABLE_H_
#define ORVANTA_TOOLS_ORVREG_PRINTABLE_H_

#include <string>
#include <string_view>

namespace orvreg {

// UTF-8 `text` with its control characters (other than tab) shown as ^X (^J, ^[, ^? for
// delete) and U+0080..U+009F as \u0080 .. \u009f. The JSON output and exported files keep the
// text as it is; only what is shown for reading goes through this.
std::string Printable(std::string_view text);

// The same for wide text.
std::string Shown(std::wstring_view text);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_PRINTABLE_H_
