// The .reg text format, both ways, with no store access: a file is parsed into the list of
// changes it asks for, and key sections are written out as a file.
//
// Read: "Windows Registry Editor Version 5.00" files in UTF-16LE with a byte-order mark or in
// UTF-8 (with or without one), and "REGEDIT4" files (taken as UTF-8). Lines:
//   [HKEY_LOCAL_MACHINE\path]   create the key (and the keys above it)
//   [-HKEY_LOCAL_MACHINE\path]  delete the key with everything below it
//   "name"="text"   @="text"    a REG_SZ; in quotes, \\ is a backslash and \" a quote
//   "name"=dword:0000002a       a REG_DWORD, 1 to 8 hex digits
//   "name"=hex:00,ff,...        REG_BINARY; hex(N): for type N (hex(2) REG_EXPAND_SZ, hex(7)
//                               REG_MULTI_SZ, ...); a trailing backslash continues the bytes on
//                               the next line
//   "name"=-                    delete the value
//   ; comment
// In a REGEDIT4 file the texts of hex(1), hex(2) and hex(7) are 8-bit; they are widened to the
// store's UTF-16.
//
// Written: the 5.00 format in UTF-16LE with a byte-order mark and CRLF line ends, the form the
// reader takes back unchanged.
#ifndef ORVANTA_TOOLS_ORVREG_REG_FILE_H_
#define ORVANTA_TOOLS_ORVREG_REG_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orvanta/platform.h"
#include "platform/store/batch.h"

namespace orvreg {

// One change of a file, with the line it came from (counted from 1, the header's line).
struct RegChange {
  std::size_t line;
  HKEY root;
  orvanta::store::Change change;
};

struct RegParseError {
  std::size_t line = 0;
  std::string message;  // what is wrong, in English, UTF-8
};

// The largest file the reader takes, so that a runaway input cannot exhaust memory.
inline constexpr std::size_t kMaxRegFileBytes = 64u << 20;

// Parses the whole file. On success fills `changes` in file order; on the first error leaves
// `changes` empty and says where and what.
bool ParseRegFile(std::string_view bytes, std::vector<RegChange>* changes, RegParseError* error);

struct RegValue {
  std::wstring name;  // empty for the key's unnamed value
  DWORD type;
  std::vector<BYTE> data;
};

// Builds a file section by section. Sections come out in the order they are added.
class RegWriter {
 public:
  RegWriter();

  // Adds "[full_name]" and its values. False, adding nothing, when a name holds a line break,
  // which the format cannot carry; `why` says which.
  bool AddKey(std::wstring_view full_name, const std::vector<RegValue>& values, std::string* why);

  // The file's bytes: UTF-16LE with a byte-order mark.
  std::string Finish() const;

 private:
  void Line(std::u16string_view text);
  void AppendValue(const RegValue& value);

  std::u16string text_;
};

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_REG_FILE_H_
