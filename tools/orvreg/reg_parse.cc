// The .reg reader: the whole file is checked and turned into changes before anything is applied,
// so that a mistake anywhere changes nothing and can be reported by its line.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/utf16.h"
#include "platform/text/utf8.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/reg_file.h"
#include "tools/orvreg/value_data.h"

namespace orvreg {
namespace {

using orvanta::store::Change;

constexpr std::wstring_view kHeader5 = L"Windows Registry Editor Version 5.00";
constexpr std::wstring_view kHeader4 = L"REGEDIT4";

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

void SkipBlanks(std::wstring_view* text) {
  while (!text->empty() && IsBlank(text->front())) text->remove_prefix(1);
}

std::wstring_view TrimEnd(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// A short piece of the input for an error message, as UTF-8.
std::string Excerpt(std::wstring_view text) {
  constexpr std::size_t kMax = 20;
  std::string shown = Printable(orvanta::text::ToUtf8(text.substr(0, kMax)));
  return text.size() > kMax ? shown + "..." : shown;
}

enum class Got { kLine, kEnd, kError };

// The file's physical lines, decoded, with their numbers.
class Lines {
 public:
  // Decides the encoding from the first bytes.
  bool Open(std::string_view bytes, RegParseError* error) {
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
    } else {
      if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
      narrow_ = bytes;
    }
    return true;
  }

  Got Next(std::wstring* line, RegParseError* error) {
    std::size_t size = utf16_ ? wide_.size() : narrow_.size();
    if (pos_ >= size && !(pos_ == 0 && number_ == 0)) return Got::kEnd;
    ++number_;
    if (utf16_) {
      std::size_t end = wide_.find(L'\n', pos_);
      if (end == std::wstring::npos) end = size;
      line->assign(wide_, pos_, end - pos_);
      pos_ = end + 1;
    } else {
      std::size_t end = narrow_.find('\n', pos_);
      if (end == std::string_view::npos) end = size;
      std::string_view raw = narrow_.substr(pos_, end - pos_);
      pos_ = end + 1;
      *line = orvanta::text::FromUtf8(raw);
      if (!orvanta::text::IsValidUtf8(raw)) {
        *error = {number_, "the line is not valid UTF-8"};
        return Got::kError;
      }
    }
    if (!line->empty() && line->back() == L'\r') line->pop_back();
    if (line->find(L'\0') != std::wstring::npos) {
      *error = {number_, "the line holds a zero character"};
      return Got::kError;
    }
    return Got::kLine;
  }

  std::size_t number() const { return number_; }

 private:
  bool utf16_ = false;
  std::wstring wide_;
  std::string_view narrow_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

class Parser {
 public:
  Parser(Lines* lines, RegParseError* error) : lines_(lines), error_(error) {}

  bool Run(std::vector<RegChange>* changes) {
    Got got = lines_->Next(&line_, error_);
    if (got == Got::kError) return false;
    std::wstring_view header = TrimEnd(line_);
    if (got == Got::kEnd || (header != kHeader5 && header != kHeader4)) {
      return Fail(
          "the file must begin with \"Windows Registry Editor Version 5.00\" or "
          "\"REGEDIT4\"");
    }
    regedit4_ = header == kHeader4;
    while ((got = lines_->Next(&line_, error_)) == Got::kLine) {
      std::wstring_view text = line_;
      SkipBlanks(&text);
      text = TrimEnd(text);
      start_line_ = lines_->number();
      bool ok = true;
      if (text.empty() || text.front() == L';') continue;
      if (text.front() == L'[') {
        ok = KeyLine(text);
      } else if (text.front() == L'"' || text.front() == L'@') {
        ok = ValueLine(text);
      } else {
        ok = Fail("expected [key], \"name\"=data, @=data or a ; comment, not \"" + Excerpt(text) +
                  "\"");
      }
      if (!ok) return false;
    }
    if (got == Got::kError) return false;
    *changes = std::move(changes_);
    return true;
  }

 private:
  bool Fail(std::string message) {
    *error_ = {lines_->number(), std::move(message)};
    return false;
  }

  void Add(Change change) { changes_.push_back({start_line_, root_, std::move(change)}); }

  bool KeyLine(std::wstring_view text) {
    if (text.back() != L']') return Fail("a key line must end with ]");
    text = text.substr(1, text.size() - 2);
    bool remove = !text.empty() && text.front() == L'-';
    if (remove) text.remove_prefix(1);
    KeyName name;
    if (!ParseKeyName(text, &name)) {
      return Fail("\"" + Excerpt(text) +
                  "\": a key must begin with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER");
    }
    if (const char* problem = KeyPathProblem(name.path)) return Fail(problem);
    if (!name.path.empty() && name.path.back() == L'\\') name.path.pop_back();
    root_ = name.root;
    if (remove) {
      if (name.path.empty()) return Fail("a whole root cannot be deleted");
      have_key_ = false;
      Add({Change::Kind::kDeleteTree, std::move(name.path), {}, REG_NONE, {}});
      return true;
    }
    have_key_ = true;
    path_ = name.path;
    Add({Change::Kind::kCreateKey, std::move(name.path), {}, REG_NONE, {}});
    return true;
  }

  // A quoted text at the start of `*text`, with \\ and \" undone; `*text` moves past it.
  bool Quoted(std::wstring_view* text, std::wstring* out) {
    text->remove_prefix(1);
    while (true) {
      if (text->empty()) return Fail("unterminated string: no closing quote");
      wchar_t c = text->front();
      text->remove_prefix(1);
      if (c == L'"') return true;
      if (c == L'\\') {
        if (text->empty()) return Fail("unterminated string: it ends in a backslash");
        c = text->front();
        text->remove_prefix(1);
        if (c != L'\\' && c != L'"') {
          return Fail("unknown escape \\" + Excerpt(std::wstring(1, c)) +
                      " in quotes: only \\\\ and \\\" are allowed");
        }
      }
      out->push_back(c);
    }
  }

  // Nothing but blanks or a comment may follow a value's data.
  bool AtEnd(std::wstring_view text) {
    SkipBlanks(&text);
    if (text.empty() || text.front() == L';') return true;
    return Fail("unexpected \"" + Excerpt(text) + "\" after the value's data");
  }

  bool ValueLine(std::wstring_view text) {
    if (!have_key_) return Fail("a value must follow a [key] line");
    std::wstring name;
    if (text.front() == L'@') {
      text.remove_prefix(1);
    } else if (!Quoted(&text, &name)) {
      return false;
    }
    if (const char* problem = ValueNameProblem(name)) return Fail(problem);
    SkipBlanks(&text);
    if (text.empty() || text.front() != L'=') return Fail("expected = after the value's name");
    text.remove_prefix(1);
    SkipBlanks(&text);
    Change change{Change::Kind::kSetValue, path_, std::move(name), REG_NONE, {}};
    if (!text.empty() && text.front() == L'-') {
      if (!AtEnd(text.substr(1))) return false;
      change.kind = Change::Kind::kDeleteValue;
    } else if (!text.empty() && text.front() == L'"') {
      std::wstring data;
      if (!Quoted(&text, &data) || !AtEnd(text)) return false;
      change.type = REG_SZ;
      change.data = TextData(data);
    } else if (StartsWithIgnoringCase(text, L"dword:")) {
      text.remove_prefix(6);
      std::size_t digits = 0;
      while (digits < text.size() && IsHexDigit(text[digits])) ++digits;
      std::uint32_t value = 0;
      if (digits > 8)
        return Fail("a dword has at most 8 hex digits, not " + std::to_string(digits));
      if (!ParseHex32(text.substr(0, digits), &value)) {
        return Fail("a dword is 1 to 8 hex digits, not \"" + Excerpt(text) + "\"");
      }
      if (!AtEnd(text.substr(digits))) return false;
      change.type = REG_DWORD;
      change.data = DwordData(value);
    } else if (StartsWithIgnoringCase(text, L"hex:") || StartsWithIgnoringCase(text, L"hex(")) {
      if (!HexValue(text.substr(3), &change)) return false;
    } else {
      return Fail("unknown value data \"" + Excerpt(text) +
                  "\": expected \"text\", dword:, hex:, hex(N): or -");
    }
    Add(std::move(change));
    return true;
  }

  // `text` starts at ":" or "(N):".
  bool HexValue(std::wstring_view text, Change* change) {
    std::uint32_t type = REG_BINARY;
    if (text.front() == L'(') {
      std::size_t close = text.find(L')');
      if (close == std::wstring_view::npos || !ParseHex32(text.substr(1, close - 1), &type)) {
        return Fail("hex(N): needs a type of 1 to 8 hex digits");
      }
      text.remove_prefix(close + 1);
    }
    if (text.empty() || text.front() != L':') return Fail("expected : after hex or hex(N)");
    text.remove_prefix(1);
    if (!HexBytes(text, &change->data)) return false;
    change->type = type;
    if (regedit4_ && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
      change->data = WidenTextData(change->data);
    }
    return true;
  }

  // Comma-separated bytes; a backslash at the end of a line continues them on the next.
  bool HexBytes(std::wstring_view text, Bytes* out) {
    bool want_byte = true;
    while (true) {
      SkipBlanks(&text);
      if (text.empty() || text.front() == L';') return true;
      if (text.front() == L'\\') {
        text.remove_prefix(1);
        SkipBlanks(&text);
        if (!text.empty()) return Fail("a backslash in hex data must end its line");
        Got got = lines_->Next(&line_, error_);
        if (got == Got::kError) return false;
        if (got == Got::kEnd) return Fail("the file ends inside hex data");
        text = line_;
        continue;
      }
      if (!want_byte)
        return Fail("expected a comma between hex bytes, not \"" + Excerpt(text) + "\"");
      // A byte is what stands before the next separator.
      std::wstring_view token = text.substr(0, text.find_first_of(L", \t\\;"));
      std::uint32_t value = 0;
      if (token.size() > 2 || !ParseHex32(token, &value)) {
        return Fail("bad hex byte \"" + Excerpt(token) + "\": a byte is one or two hex digits");
      }
      std::size_t digits = token.size();
      out->push_back(static_cast<BYTE>(value));
      text.remove_prefix(digits);
      SkipBlanks(&text);
      want_byte = !text.empty() && text.front() == L',';
      if (want_byte) text.remove_prefix(1);
    }
  }

  Lines* lines_;
  RegParseError* error_;
  std::wstring line_;
  std::size_t start_line_ = 0;
  bool regedit4_ = false;
  bool have_key_ = false;
  HKEY root_ = nullptr;
  std::wstring path_;
  std::vector<RegChange> changes_;
};

}  // namespace

bool ParseRegFile(std::string_view bytes, std::vector<RegChange>* changes, RegParseError* error) {
  changes->clear();
  Lines lines;
  if (!lines.Open(bytes, error)) return false;
  return Parser(&lines, error).Run(changes);
}

}  // namespace orvreg
