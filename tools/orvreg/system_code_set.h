// An 8-bit code set other than UTF-8, as the system decodes and encodes it: glibc's iconv on Linux
// (which knows CP1252, ISO-8859-15, SHIFT_JIS, ...), the code pages of MultiByteToWideChar and
// WideCharToMultiByte on Windows (CP1252, WINDOWS-1252, ISO-8859-15, SHIFT_JIS, ... or a code
// page's number).
#ifndef ORVANTA_TOOLS_ORVREG_SYSTEM_CODE_SET_H_
#define ORVANTA_TOOLS_ORVREG_SYSTEM_CODE_SET_H_

#include <memory>
#include <string>
#include <string_view>

namespace orvreg {

class SystemCodeSet {
 public:
  virtual ~SystemCodeSet() = default;

  // Decodes `bytes` whole into `text`. False when some bytes are not text in this code set; they
  // then stand in `text` as a replacement character.
  virtual bool Decode(std::string_view bytes, std::wstring* text) = 0;

  // Encodes `text` whole into `bytes`, ending in the initial shift state. False when the system
  // refuses some character; where it writes a stand-in or a look-alike instead (Windows), true:
  // only decoding the bytes again tells.
  virtual bool Encode(std::wstring_view text, std::string* bytes) = 0;
};

// The code set `name`; null, with the reason in `why`, when the system knows none of that name.
std::unique_ptr<SystemCodeSet> OpenSystemCodeSet(const std::string& name, std::string* why);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_SYSTEM_CODE_SET_H_
