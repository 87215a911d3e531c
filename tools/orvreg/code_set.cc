#include "tools/orvreg/code_set.h"

#include "platform/text/utf8.h"

namespace orvreg {
namespace {

// Tab, blank and every printable ASCII character: the .reg syntax and more.
std::string PrintableAscii() {
  std::string ascii = "\t";
  for (char c = ' '; c <= '~'; ++c) ascii.push_back(c);
  return ascii;
}

}  // namespace

bool CodeSet::Open(const std::string& name, std::string* why) {
  std::unique_ptr<SystemCodeSet> opened = OpenSystemCodeSet(name, why);
  if (opened == nullptr) return false;
  std::string ascii = PrintableAscii();
  std::wstring decoded;
  // The 96 test characters must come back as the same 96, each byte widened to one character.
  if (!opened->Decode(ascii, &decoded) || decoded != std::wstring(ascii.begin(), ascii.end())) {
    *why = name + " does not write ASCII text as ASCII, which a .reg file needs";
    return false;
  }
  converter_ = std::move(opened);
  name_ = name;
  return true;
}

bool CodeSet::Decode(std::string_view bytes, std::wstring* text) {
  if (converter_ != nullptr) return converter_->Decode(bytes, text);
  *text = orvanta::text::FromUtf8(bytes);
  // The text is filled in either way; validity is asked separately, since the decoded text alone
  // does not report bad bytes.
  return orvanta::text::IsValidUtf8(bytes);
}

bool CodeSet::Encode(std::wstring_view text, std::string* bytes) {
  if (converter_ != nullptr) {
    if (!converter_->Encode(text, bytes)) return false;
  } else {
    *bytes = orvanta::text::ToUtf8(text);
  }
  std::wstring back;
  return Decode(*bytes, &back) && back == text;
}

std::string CodeSet::Invalid(std::string_view what) const {
  std::string message(what);
  message += " is not valid ";
  message += name_;
  message += " text";
  if (converter_ == nullptr) message += "; name the file's code set with --encoding (e.g. CP1252)";
  return message;
}

}  // namespace orvreg
