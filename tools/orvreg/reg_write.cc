// The .reg writer: values in the forms the reader takes back byte for byte, in UTF-16LE or in
// the code set named, whatever characters they hold.
#include <cstdio>
#include <string>

#include "platform/text/utf16.h"
#include "tools/orvreg/code_set.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/reg_file.h"

namespace orvreg {
namespace {

// Hex lines end before this column, their backslash included.
constexpr std::size_t kMaxLineUnits = 79;

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// What `text` holds that the quoted form cannot carry, or null: the reader takes a line break
// for the end of the line, and refuses an unpaired surrogate.
const char* Uncarried(std::u16string_view text) {
  auto is_low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\n' || c == u'\r') return "a line break";
    if (is_low(c)) return "an unpaired UTF-16 surrogate";
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || !is_low(text[i + 1])) return "an unpaired UTF-16 surrogate";
      ++i;
    }
  }
  return nullptr;
}

std::u16string QuotedText(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

// The text of a REG_SZ that the quoted form carries exactly: one terminating zero and no other,
// and nothing else it cannot carry. Anything else is written as hex(1): so that it comes back
// unchanged.
bool QuotableText(const std::vector<BYTE>& data, std::u16string* text) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  *text = orvanta::text::FromUtf16LeBytes(data.data(), data.size());
  if (text->back() != u'\0') return false;
  text->pop_back();
  return text->find(u'\0') == std::u16string::npos && Uncarried(*text) == nullptr;
}

}  // namespace

RegWriter::RegWriter(CodeSet* code_set) : code_set_(code_set) {
  constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
  if (code_set_ == nullptr) bytes_ = "\xFF\xFE";
  // ASCII, which every code set writes as it stands (CodeSet::Open sees to that).
  Line(Ascii(kHeader), &bytes_);
  LineEnd(&bytes_);
}

void RegWriter::LineEnd(std::string* section) const {
  if (code_set_ == nullptr) {
    orvanta::text::AppendUtf16LeBytes(u"\r\n", *section);
  } else {
    section->append("\r\n");
  }
}

bool RegWriter::Line(std::u16string_view text, std::string* section) {
  if (code_set_ == nullptr) {
    orvanta::text::AppendUtf16LeBytes(text, *section);
  } else if (code_set_->Encode(orvanta::text::ToWide(text), &encoded_)) {
    section->append(encoded_);
  } else {
    return false;
  }
  LineEnd(section);
  return true;
}

bool RegWriter::AddKey(std::wstring_view full_name, const std::vector<RegValue>& values,
                       std::string* why) {
  std::u16string name = orvanta::text::ToUtf16(full_name);
  if (const char* what = Uncarried(name)) {
    *why = std::string("a key name holds ") + what + ", which a .reg file cannot carry";
    return false;
  }
  for (const RegValue& value : values) {
    if (const char* what = Uncarried(orvanta::text::ToUtf16(value.name))) {
      *why = std::string("a value name holds ") + what + ", which a .reg file cannot carry";
      return false;
    }
  }
  std::string section;
  if (!Line(u"[" + name + u"]", &section)) {
    *why = "the key name holds a character that " + code_set_->name() + " cannot carry";
    return false;
  }
  for (const RegValue& value : values) {
    if (!AppendValue(value, &section, why)) return false;
  }
  LineEnd(&section);
  bytes_.append(section);
  return true;
}

bool RegWriter::AppendValue(const RegValue& value, std::string* section, std::string* why) {
  // Only the name may hold what the code set cannot carry: the data is written so that it can.
  auto name_refused = [&] {
    *why = "the name of the value \"" + Shown(value.name) + "\" holds a character that " +
           code_set_->name() + " cannot carry";
    return false;
  };
  std::u16string line = value.name.empty() ? u"@" : QuotedText(orvanta::text::ToUtf16(value.name));
  line += u"=";
  std::u16string text;
  // A text that the code set cannot carry goes on to hex(1): below, as one with a line break does.
  if (value.type == REG_SZ && QuotableText(value.data, &text) &&
      Line(line + QuotedText(text), section)) {
    return true;
  }
  char buffer[32];
  if (value.type == REG_DWORD && value.data.size() == 4) {
    unsigned number = 0;
    for (std::size_t i = 4; i-- > 0;) number = number << 8 | value.data[i];
    std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
    return Line(line + Ascii(buffer), section) || name_refused();
  }
  if (value.type == REG_BINARY) {
    line += u"hex:";
  } else {
    std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
    line += Ascii(buffer);
  }
  // The first line holds the name; the others are ASCII.
  bool written = true;
  const std::size_t count = value.data.size();
  for (std::size_t i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    std::snprintf(buffer, sizeof buffer, last ? "%02x" : "%02x,", value.data[i]);
    std::u16string piece = Ascii(buffer);
    // Room for this byte and, when more follow, the backslash that continues the line.
    if (line.size() + piece.size() + (last ? 0 : 1) > kMaxLineUnits) {
      written = Line(line + u"\\", section) && written;
      line = u"  ";
    }
    line += piece;
  }
  written = Line(line, section) && written;
  return written || name_refused();
}

}  // namespace orvreg
