// A .reg file as its physical lines, decoded to wchar_t and numbered from 1.
//
// The first bytes tell the encoding: a UTF-16LE byte-order mark, a UTF-8 one, or none, in which
// case the text is in the code set the caller gives (UTF-8 unless one is named). A line ends at
// CR LF, at LF or at a lone CR, as the Windows tools take them, mixed in one file or not. Each
// line is decoded as it is taken, so that a large file is never held a second time as text.
#ifndef ORVANTA_TOOLS_ORVREG_REG_LINES_H_
#define ORVANTA_TOOLS_ORVREG_REG_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/orvreg/code_set.h"
#include "tools/orvreg/reg_file.h"

namespace orvreg {

class RegLines {
 public:
  // Takes `bytes`, which must outlive this object, as must `code_set` (null for UTF-8). False,
  // with the reason at line 1, for a file that cannot be read at all (too large, UTF-16
  // big-endian, half a UTF-16 character).
  bool Open(std::string_view bytes, CodeSet* code_set, RegParseError* error);

  // The next line into `text`; false after the last. An empty file is one empty line. A line
  // that is not valid text (bytes that are no text in the code set, an unpaired UTF-16
  // surrogate, a zero character) still comes out, and `problem` says what is wrong with it;
  // otherwise `problem` is empty. Whether that matters is the reader's to say: a comment line
  // changes nothing, whatever it holds.
  bool Next(std::wstring* text, std::string* problem);

  std::size_t number() const { return number_; }

  // The code set of the 8-bit texts of the file (in quotes, and in hex(1), hex(2) and hex(7)
  // data of a REGEDIT4 file).
  CodeSet& code_set() { return *code_set_; }

 private:
  // The next UTF-16 line's text into `text`.
  void TakeUtf16Line(std::wstring* text);

  CodeSet utf8_;
  CodeSet* code_set_ = &utf8_;
  bool utf16_ = false;
  std::string_view bytes_;  // after the byte-order mark
  std::u16string units_;    // the UTF-16 line being decoded, kept for its capacity
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_REG_LINES_H_
