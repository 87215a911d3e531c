// The code set that a .reg file's 8-bit text is written in: UTF-8 unless the user names another,
// which the system then decodes and encodes (system_code_set.h). Files written by the older Windows
// tools hold text in the machine's code page, which the file itself does not name.
#ifndef ORVANTA_TOOLS_ORVREG_CODE_SET_H_
#define ORVANTA_TOOLS_ORVREG_CODE_SET_H_

#include <memory>
#include <string>
#include <string_view>

#include "tools/orvreg/system_code_set.h"

namespace orvreg {

class CodeSet {
 public:
  // UTF-8, read by the tool's own decoder (which refuses encoded surrogates and overlong forms).
  CodeSet() = default;
  CodeSet(const CodeSet&) = delete;
  CodeSet& operator=(const CodeSet&) = delete;

  // Switches to the code set `name`, as the system names it. False, changing nothing, with the
  // reason in `why`, when the system does not know it or when it does not write ASCII as ASCII:
  // lines are found by their line-end bytes before they are decoded, and the syntax is ASCII.
  bool Open(const std::string& name, std::string* why);

  // Decodes `bytes` whole into `text`. False when some bytes are not text in this code set;
  // `text` then holds U+FFFD for them, good only for telling a comment from other lines. No
  // byte is ever replaced without this saying so.
  bool Decode(std::string_view bytes, std::wstring* text);

  // Encodes `text` whole into `bytes`. False when this code set cannot carry all of it exactly:
  // a character it has no bytes for, or whose bytes decode to another (a stand-in, a look-alike,
  // one of two characters that share their bytes).
  bool Encode(std::wstring_view text, std::string* bytes);

  // "WHAT is not valid NAME text", with a hint at --encoding while no code set was named.
  std::string Invalid(std::string_view what) const;

  // As the user named it; "UTF-8" when none was.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<SystemCodeSet> converter_;  // none for UTF-8
  std::string name_ = "UTF-8";
};

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_CODE_SET_H_
