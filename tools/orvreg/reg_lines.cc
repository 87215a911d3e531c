#include "tools/orvreg/reg_lines.h"

#include <cstdint>

#include "platform/text/utf16.h"

namespace orvreg {
namespace {

// The line that starts at `*pos`, without its line end; `*pos` moves past that end.
std::string_view TakeLine(std::string_view text, std::size_t* pos) {
  std::size_t end = *pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  std::string_view line = text.substr(*pos, end - *pos);
  if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
  *pos = end + 1;
  return line;
}

// The UTF-16LE code unit at byte `at`.
char16_t UnitAt(std::string_view bytes, std::size_t at) {
  return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

bool HasUnpairedSurrogate(std::wstring_view text) {
  // Where wchar_t holds whole characters, pairs were joined when the line was decoded and what is
  // left is alone; where it is a UTF-16 unit (Windows), a high one must come before a low one.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t c = static_cast<std::uint32_t>(text[i]);
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (sizeof(wchar_t) != 2 || c > 0xDBFF || i + 1 == text.size()) return true;
    const std::uint32_t next = static_cast<std::uint32_t>(text[++i]);
    if (next < 0xDC00 || next > 0xDFFF) return true;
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
    // Some editors pad a file with zero characters at its end.
    while (bytes.size() >= 2 && UnitAt(bytes, bytes.size() - 2) == u'\0') bytes.remove_suffix(2);
    bytes_ = bytes;
  } else if (starts("\xEF\xBB\xBF")) {
    bytes_ = bytes.substr(3);
  } else {
    bytes_ = bytes;
    if (code_set != nullptr) code_set_ = code_set;
  }
  return true;
}

void RegLines::TakeUtf16Line(std::wstring* text) {
  auto ends_line = [](char16_t unit) { return unit == u'\r' || unit == u'\n'; };
  std::size_t end = pos_;
  while (end < bytes_.size() && !ends_line(UnitAt(bytes_, end))) end += 2;
  units_.resize((end - pos_) / 2);
  for (std::size_t i = 0; i < units_.size(); ++i) units_[i] = UnitAt(bytes_, pos_ + 2 * i);
  if (end + 2 < bytes_.size() && UnitAt(bytes_, end) == u'\r' && UnitAt(bytes_, end + 2) == u'\n') {
    end += 2;
  }
  pos_ = end + 2;
  text->resize(orvanta::text::WideLength(units_));
  orvanta::text::WriteWide(units_, text->data());
}

bool RegLines::Next(std::wstring* text, std::string* problem) {
  if (pos_ >= bytes_.size() && number_ > 0) return false;
  ++number_;
  problem->clear();
  if (utf16_) {
    TakeUtf16Line(text);
    if (HasUnpairedSurrogate(*text)) *problem = "the line holds an unpaired UTF-16 surrogate";
  } else if (!code_set_->Decode(TakeLine(bytes_, &pos_), text)) {
    *problem = code_set_->Invalid("the line");
  }
  if (problem->empty() && text->find(L'\0') != std::wstring::npos) {
    *problem = "the line holds a zero character";
  }
  return true;
}

}  // namespace orvreg
