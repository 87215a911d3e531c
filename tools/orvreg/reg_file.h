// The .reg text format, both ways, with no store access: a file is read as the changes it asks
// for, one at a time or as a list, and key sections are written out as a file.
//
// Read: "Windows Registry Editor Version 5.00" files in UTF-16LE with a byte-order mark, or in
// 8-bit text (UTF-8, with or without a byte-order mark, unless another code set is named), and
// "REGEDIT4" files, whose text is 8-bit throughout. Lines end in CR LF, LF or CR. Lines:
//   [HKEY_LOCAL_MACHINE\path]   create the key (and the keys above it); backslashes at the end
//                               of the name are dropped
//   [-HKEY_LOCAL_MACHINE\path]  delete the key with everything below it
//   "name"="text"   @="text"    a REG_SZ; in quotes, \\ is a backslash and \" a quote
//   "name"=dword:0000002a       a REG_DWORD, 1 to 8 hex digits
//   "name"=hex:00,ff,...        REG_BINARY; hex(N): for type N (hex(2) REG_EXPAND_SZ, hex(7)
//                               REG_MULTI_SZ, ...); a backslash after a comma (a ; comment may
//                               follow it) continues the bytes on the next line that is neither
//                               empty nor a ; comment; a # line there ends them, dropping the
//                               value, as does a backslash right after a byte
//   "name"=-                    delete the value
//   ; comment   # comment
// Blanks may stand before and after each part of a line. In a REGEDIT4 file the texts of hex(1),
// hex(2) and hex(7) are 8-bit, in the file's code set; they are widened to the store's UTF-16.
// No text is ever stored with a byte replaced: 8-bit text that is not valid in its code set, and
// UTF-16 text with an unpaired surrogate, are refused with their line.
//
// The strict mode (the default) refuses the whole file at the first line that is wrong. The
// lenient one reads as the Windows tools do: it skips each line that they skip, with a warning
// that names it, and keeps the rest. What neither can read faithfully (the header, the encoding,
// a zero character) is an error in both.
//
// Written: the 5.00 format with CRLF line ends, in UTF-16LE with a byte-order mark or in an 8-bit
// code set without one (its hex(2) and hex(7) data UTF-16 still, as in any 5.00 file): the form
// the reader takes back unchanged, in that code set.
#ifndef ORVANTA_TOOLS_ORVREG_REG_FILE_H_
#define ORVANTA_TOOLS_ORVREG_REG_FILE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvanta/platform.h"
#include "platform/registry_changes.h"

namespace orvreg {

// One change of a file, with the line it came from (counted from 1, the header's line).
struct RegChange {
  std::size_t line;
  HKEY root;
  orvanta::platform::Change change;
};

// What is wrong with one line of a file, in English, UTF-8.
struct RegLineMessage {
  std::size_t line = 0;
  std::string message;
};
using RegParseError = RegLineMessage;  // the line that stopped the reading
using RegWarning = RegLineMessage;     // a line that the lenient mode skipped, and what it dropped

class CodeSet;

struct RegReadOptions {
  // Skip the lines that the Windows tools skip, each with a warning, rather than refuse the file.
  bool lenient = false;
  // The code set of files without a byte-order mark; null for UTF-8.
  CodeSet* code_set = nullptr;
};

// The largest file the reader takes, so that a runaway input cannot exhaust memory.
inline constexpr std::size_t kMaxRegFileBytes = 64u << 20;

// Reads a file change by change, in file order, holding only the one at hand: a large file's
// changes are never all in memory at once. Reading the same bytes again gives the same changes.
class RegReader {
 public:
  // `bytes` and the code set of `options` must outlive the reader. When `warnings` is not null,
  // each line skipped is added to it as it is read (only the lenient mode skips any).
  RegReader(std::string_view bytes, const RegReadOptions& options,
            std::vector<RegWarning>* warnings = nullptr);
  ~RegReader();
  RegReader(const RegReader&) = delete;
  RegReader& operator=(const RegReader&) = delete;

  // Moves to the next change; false after the last one, or at the line that stops the reading
  // (then error() says where and what). A file that cannot be read at all stops at once.
  bool Next();

  // The change that Next() moved to, good until the next call. The reader keeps one change and
  // fills it in place: a value's change keeps its key's path rather than a copy of it.
  const RegChange& change() const;

  // What stopped the reading; null while nothing has.
  const RegParseError* error() const;

 private:
  class Parser;
  std::unique_ptr<Parser> parser_;
};

// Reads the whole file. On success fills `changes` in file order and, when `warnings` is not
// null, `warnings` with the lines skipped (only the lenient mode skips any). On an error leaves
// both empty and says where and what.
bool ParseRegFile(std::string_view bytes, std::vector<RegChange>* changes, RegParseError* error,
                  const RegReadOptions& options = {}, std::vector<RegWarning>* warnings = nullptr);

struct RegValue {
  std::wstring name;  // empty for the key's unnamed value
  DWORD type;
  std::vector<BYTE> data;
};

// Builds a file section by section. Sections come out in the order they are added.
class RegWriter {
 public:
  // In UTF-16LE with a byte-order mark, or in `code_set` (which must outlive the writer) when
  // it is not null.
  explicit RegWriter(CodeSet* code_set = nullptr);

  // Adds "[full_name]" and its values. False, adding nothing, when a name holds a line break or
  // an unpaired UTF-16 surrogate, which the format cannot carry, or a character that the code
  // set cannot; `why` says which. A REG_SZ text that holds any of them is written as hex(1):
  // data, which carries every text.
  bool AddKey(std::wstring_view full_name, const std::vector<RegValue>& values, std::string* why);

  // The file's bytes.
  const std::string& Finish() const { return bytes_; }

 private:
  // Appends `text` and a line end to `section`; false, appending nothing, when the code set
  // cannot carry it.
  bool Line(std::u16string_view text, std::string* section);
  void LineEnd(std::string* section) const;
  // False, with `why`, when the value's name cannot be written.
  bool AppendValue(const RegValue& value, std::string* section, std::string* why);

  CodeSet* code_set_;
  std::string bytes_;
  std::string encoded_;  // the line being encoded, kept for its capacity
};

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_REG_FILE_H_
