#include "tools/orvreg/reg_lines.h"

#include "platform/text/utf16.h"

namespace orvreg {
namespace {

// The line that starts at `*pos`, without its line end; `*pos` moves past that end.
template <typename Char>
std::basic_string_view<Char> TakeLine(std::basic_string_view<Char> text, std::size_t* pos) {
  constexpr Char kCr = static_cast<Char>('\r');
  constexpr Char kLf = static_cast<Char>('\n');
  std::size_t end = *pos;
  while (end < text.size() && text[end] != kCr && text[end] != kLf) ++end;
  std::basic_string_view<Char> line = text.substr(*pos, end - *pos);
  if (end + 1 < text.size() && text[end] == kCr && text[end + 1] == kLf) ++end;
  *pos = end + 1;
  return line;
}

bool HasUnpairedSurrogate(std::wstring_view text) {
  // Pairs were joined into one character when the file was decoded; what is left is alone.
  for (wchar_t c : text) {
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

bool RegLines::Open(std::string_view bytes, CodeSet* code_set, RegParseError* error) {
  if (bytes.size() > kMaxRegFileBytes) {
    *error = {1, "the file is larger than 64 MiB"};
    return false;
  }
  auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  if (starts("\xFE\xFF")) {
    *error = {1, "UTF-16 big-endian files are not supported; use UTF-16LE or UTF-8"};
    return false;
  }
  if (starts("\xFF\xFE")) {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) {
      *error = {1, "the UTF-16 file ends in half a character"};
      return false;
    }
    utf16_ = true;
    wide_ = orvanta::text::WideFromUtf16LeBytes(bytes.data(), bytes.size());
    // Some editors pad a file with zero characters at its end.
    while (!wide_.empty() && wide_.back() == L'\0') wide_.pop_back();
  } else if (starts("\xEF\xBB\xBF")) {
    narrow_ = bytes.substr(3);
  } else {
    narrow_ = bytes;
    if (code_set != nullptr) code_set_ = code_set;
  }
  return true;
}

bool RegLines::Next(std::wstring* text, std::string* problem) {
  std::size_t size = utf16_ ? wide_.size() : narrow_.size();
  if (pos_ >= size && number_ > 0) return false;
  ++number_;
  problem->clear();
  if (utf16_) {
    text->assign(TakeLine<wchar_t>(wide_, &pos_));
    if (HasUnpairedSurrogate(*text)) *problem = "the line holds an unpaired UTF-16 surrogate";
  } else if (!code_set_->Decode(TakeLine<char>(narrow_, &pos_), text)) {
    *problem = code_set_->Invalid("the line");
  }
  if (problem->empty() && text->find(L'\0') != std::wstring::npos) {
    *problem = "the line holds a zero character";
  }
  return true;
}

}  // namespace orvreg
