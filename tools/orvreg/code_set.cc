#include "tools/orvreg/code_set.h"

#include <cerrno>
#include <cstdint>

#include "platform/text/utf8.h"

namespace orvreg {
namespace {

// What iconv_open returns when it fails.
const iconv_t kNotOpened = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
const std::size_t kFailed = static_cast<std::size_t>(-1);

bool DecodeWith(iconv_t converter, std::string_view bytes, std::wstring* text) {
  text->clear();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  bool valid = true;
  // iconv does not write to its input; its signature only predates const.
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    wchar_t chunk[256];
    char* out = reinterpret_cast<char*>(chunk);
    std::size_t out_left = sizeof chunk;
    std::size_t result = iconv(converter, &in, &in_left, &out, &out_left);
    text->append(chunk, (sizeof chunk - out_left) / sizeof(wchar_t));
    if (result == kFailed && errno != E2BIG) {
      // EILSEQ (a byte that begins no character here) or EINVAL (one cut short at the end).
      valid = false;
      text->push_back(L'\uFFFD');
      ++in;
      --in_left;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return valid;
}

// Tab, blank and every printable ASCII character: the .reg syntax and more.
std::string PrintableAscii() {
  std::string ascii = "\t";
  for (char c = ' '; c <= '~'; ++c) ascii.push_back(c);
  return ascii;
}

}  // namespace

CodeSet::~CodeSet() {
  if (converter_ != nullptr) iconv_close(converter_);
}

bool CodeSet::Open(const std::string& name, std::string* why) {
  iconv_t opened = iconv_open("WCHAR_T", name.c_str());
  if (opened == kNotOpened) {
    *why = "iconv knows no code set " + name + " (iconv --list shows those it knows)";
    return false;
  }
  std::string ascii = PrintableAscii();
  std::wstring decoded;
  if (!DecodeWith(opened, ascii, &decoded) || decoded != std::wstring(ascii.begin(), ascii.end())) {
    iconv_close(opened);
    *why = name + " does not write ASCII text as ASCII, which a .reg file needs";
    return false;
  }
  if (converter_ != nullptr) iconv_close(converter_);
  converter_ = opened;
  name_ = name;
  return true;
}

bool CodeSet::Decode(std::string_view bytes, std::wstring* text) {
  if (converter_ != nullptr) return DecodeWith(converter_, bytes, text);
  *text = orvanta::text::FromUtf8(bytes);
  return orvanta::text::IsValidUtf8(bytes);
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
