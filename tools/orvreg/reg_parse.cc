// The .reg reader: line by line, each line checked, so that a caller that reads the whole file
// before it applies anything changes nothing for a mistake anywhere and can report its line.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/utf16.h"
#include "platform/text/utf8.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/reg_file.h"
#include "tools/orvreg/reg_lines.h"
#include "tools/orvreg/value_data.h"

namespace orvreg {
namespace {

using orvanta::platform::Change;

constexpr std::wstring_view kHeader5 = L"Windows Registry Editor Version 5.00";
constexpr std::wstring_view kHeader4 = L"REGEDIT4";
// The header of the format before REGEDIT4, whose files the Windows tools take and set nothing
// from that this store could hold.
constexpr std::wstring_view kHeader3 = L"REGEDIT";

// What the lenient mode leaves out for each kind of line it skips, said after the reason.
constexpr const char* kLineSkipped = "the line is skipped";
constexpr const char* kValueSkipped = "the value is skipped";
// A value given up in its continued hex data, the lines read so far with it.
constexpr const char* kValueDropped = "the value is dropped";
constexpr const char* kKeySkipped = "the key is skipped, and the values after it";

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

void SkipBlanks(std::wstring_view* text) {
  while (!text->empty() && IsBlank(text->front())) text->remove_prefix(1);
}

std::wstring_view Trimmed(std::wstring_view text) {
  SkipBlanks(&text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Lines that change nothing wherever they stand, between continued hex data too.
bool IsEmptyOrSemicolonComment(std::wstring_view trimmed) {
  return trimmed.empty() || trimmed.front() == L';';
}

// A comment line too, but between continued hex data one that ends the data.
bool IsHashComment(std::wstring_view trimmed) {
  return !trimmed.empty() && trimmed.front() == L'#';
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

bool IsTextType(std::uint32_t type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A message from its pieces. (Appended one by one: g++ 12 at -O3 takes "literal" + std::string
// for an overlapping copy and warns.)
std::string Message(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out += piece;
  return out;
}

// A short piece of the input for a message, as UTF-8.
std::string Excerpt(std::wstring_view text) {
  constexpr std::size_t kMax = 20;
  std::string shown = Printable(orvanta::text::ToUtf8(text.substr(0, kMax)));
  if (text.size() > kMax) shown += "...";
  return shown;
}

}  // namespace

class RegReader::Parser {
 public:
  Parser(std::string_view bytes, const RegReadOptions& options, std::vector<RegWarning>* warnings)
      : lenient_(options.lenient), warnings_(warnings) {
    if (!lines_.Open(bytes, options.code_set, &error_)) stopped_ = true;
  }

  bool Next() {
    if (!started_) {
      started_ = true;
      ended_ = stopped_ || !Header();
    }
    found_ = false;
    while (!ended_ && !stopped_ && !found_ && NextLine()) Entry();
    return found_ && !stopped_;
  }

  const RegChange& change() const { return current_; }
  const RegParseError* error() const { return stopped_ ? &error_ : nullptr; }

 private:
  // Where the last key line left the values that follow it.
  enum class KeyState { kNone, kOpen, kDeleted, kSkipped };
  // How continued hex data goes on: on a line of more data, not at all (the end of the file) or
  // with the value dropped.
  enum class Continued { kData, kEnd, kDropped };

  bool NextLine() { return lines_.Next(&line_, &line_problem_); }

  // A line that the Windows tools skip: the end of the reading in the strict mode; in the
  // lenient mode a warning, saying what is left out. Returns false, for `return Skip(...)`.
  bool Skip(std::string why, const char* left_out) {
    if (!lenient_) return Refuse(std::move(why));
    if (warnings_ != nullptr) {
      warnings_->push_back({lines_.number(), Message({why, "; ", left_out})});
    }
    return false;
  }

  // What neither mode can read faithfully. The first reason stands. Returns false.
  bool Refuse(std::string why, std::size_t line = 0) {
    if (stopped_) return false;
    error_ = {line != 0 ? line : lines_.number(), std::move(why)};
    stopped_ = true;
    return false;
  }

  // Reads the header; false when no entry is to be read after it.
  bool Header() {
    NextLine();
    std::wstring_view header = Trimmed(line_);
    if (header == kHeader5 || header == kHeader4) {
      regedit4_ = header == kHeader4;
      return true;
    }
    if (header == kHeader3) {
      return Skip("a \"REGEDIT\" file (the format before REGEDIT4) sets nothing",
                  "nothing is imported");
    }
    return Refuse(
        "the file must begin with \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
  }

  void Entry() {
    std::wstring_view text = Trimmed(line_);
    if (IsEmptyOrSemicolonComment(text) || IsHashComment(text)) return;
    if (!line_problem_.empty()) {
      Refuse(line_problem_);
      return;
    }
    entry_line_ = lines_.number();
    if (text.front() == L'[') {
      KeyLine(text);
    } else if (text.front() == L'"' || text.front() == L'@') {
      ValueLine(text);
    } else {
      Skip(Message(
               {"expected [key], \"name\"=data, @=data or a comment, not \"", Excerpt(text), "\""}),
           kLineSkipped);
    }
  }

  // The current change, filled in by the entry just read, is the next that the reader gives.
  void Found() {
    current_.line = entry_line_;
    found_ = true;
  }

  // A key line's change, whose path the values after it keep.
  void FoundKey(Change::Kind kind, std::wstring path) {
    current_.root = root_;
    Change& change = current_.change;
    change.kind = kind;
    change.path = std::move(path);
    change.name.clear();
    change.type = REG_NONE;
    change.data.clear();
    Found();
  }

  bool KeyLine(std::wstring_view text) {
    // Whatever this line turns out to be, the values after it are not the previous key's.
    key_state_ = KeyState::kSkipped;
    key_line_ = entry_line_;
    if (text.back() != L']') return Skip("a key line must end with ]", kKeySkipped);
    text = text.substr(1, text.size() - 2);
    bool remove = !text.empty() && text.front() == L'-';
    if (remove) text.remove_prefix(1);
    KeyName name;
    if (!ParseKeyName(text, &name)) {
      return Skip(Message({"\"", Excerpt(text),
                           "\": a key must begin with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER"}),
                  kKeySkipped);
    }
    // "Key\\" names "Key", as it does on Windows, however many backslashes end it.
    while (!name.path.empty() && name.path.back() == L'\\') name.path.pop_back();
    if (const char* problem = KeyPathProblem(name.path)) return Skip(problem, kKeySkipped);
    if (remove && name.path.empty()) return Skip("a whole root cannot be deleted", kKeySkipped);
    root_ = name.root;
    key_state_ = remove ? KeyState::kDeleted : KeyState::kOpen;
    FoundKey(remove ? Change::Kind::kDeleteTree : Change::Kind::kCreateKey, std::move(name.path));
    return true;
  }

  // Why a value line has no key to go to, or null when it has.
  std::string NoKey() const {
    switch (key_state_) {
      case KeyState::kOpen:
        return {};
      case KeyState::kNone:
        return "a value must follow a [key] line";
      case KeyState::kDeleted:
        return Message(
            {"a value must follow a [key] line, not the [-key] line ", std::to_string(key_line_)});
      case KeyState::kSkipped:
        break;
    }
    return Message({"a value must follow a [key] line (the one at line ", std::to_string(key_line_),
                    " was skipped)"});
  }

  // A quoted text at the start of `*text`, with \\ and \" undone; `*text` moves past it.
  bool Quoted(std::wstring_view* text, std::wstring* out) {
    text->remove_prefix(1);
    while (true) {
      if (text->empty()) return Skip("unterminated string: no closing quote", kValueSkipped);
      wchar_t c = text->front();
      text->remove_prefix(1);
      if (c == L'"') return true;
      if (c == L'\\') {
        if (text->empty()) {
          return Skip("unterminated string: it ends in a backslash", kValueSkipped);
        }
        c = text->front();
        text->remove_prefix(1);
        if (c != L'\\' && c != L'"') {
          return Skip(Message({"unknown escape \\", Excerpt(std::wstring(1, c)),
                               " in quotes: only \\\\ and \\\" are allowed"}),
                      kValueSkipped);
        }
      }
      out->push_back(c);
    }
  }

  // Nothing but blanks or a comment may follow a value's data.
  bool AtEnd(std::wstring_view text) {
    SkipBlanks(&text);
    if (text.empty() || text.front() == L';') return true;
    return Skip(Message({"unexpected \"", Excerpt(text), "\" after the value's data"}),
                kValueSkipped);
  }

  bool ValueLine(std::wstring_view text) {
    if (std::string why = NoKey(); !why.empty()) return Skip(std::move(why), kLineSkipped);
    // Filled in place, after the key's path that it keeps; a value that is skipped leaves
    // nothing that the next one does not set again.
    Change& change = current_.change;
    change.name.clear();
    change.type = REG_NONE;
    change.data.clear();
    if (text.front() == L'@') {
      text.remove_prefix(1);
    } else if (!Quoted(&text, &change.name)) {
      return false;
    }
    if (const char* problem = ValueNameProblem(change.name)) return Skip(problem, kValueSkipped);
    SkipBlanks(&text);
    if (text.empty() || text.front() != L'=') {
      return Skip("expected = after the value's name", kValueSkipped);
    }
    text.remove_prefix(1);
    SkipBlanks(&text);
    change.kind = Change::Kind::kSetValue;
    if (!text.empty() && text.front() == L'-') {
      if (!AtEnd(text.substr(1))) return false;
      change.kind = Change::Kind::kDeleteValue;
    } else if (!text.empty() && text.front() == L'"') {
      std::wstring data;
      if (!Quoted(&text, &data) || !AtEnd(text)) return false;
      change.type = REG_SZ;
      change.data = TextData(data);
    } else if (StartsWithIgnoringCase(text, L"dword:")) {
      if (!Dword(text.substr(6), &change.data)) return false;
      change.type = REG_DWORD;
    } else if (StartsWithIgnoringCase(text, L"hex:") || StartsWithIgnoringCase(text, L"hex(")) {
      if (!HexValue(text.substr(3), &change)) return false;
    } else {
      return Skip(Message({"unknown value data \"", Excerpt(text),
                           "\": expected \"text\", dword:, hex:, hex(N): or -"}),
                  kValueSkipped);
    }
    Found();
    return true;
  }

  bool Dword(std::wstring_view text, Bytes* data) {
    SkipBlanks(&text);
    std::size_t digits = 0;
    while (digits < text.size() && IsHexDigit(text[digits])) ++digits;
    if (digits > 8) {
      return Skip(Message({"a dword has at most 8 hex digits, not ", std::to_string(digits)}),
                  kValueSkipped);
    }
    std::uint32_t value = 0;
    if (!ParseHex32(text.substr(0, digits), &value)) {
      return Skip(Message({"a dword is 1 to 8 hex digits, not \"", Excerpt(text), "\""}),
                  kValueSkipped);
    }
    if (!AtEnd(text.substr(digits))) return false;
    *data = DwordData(value);
    return true;
  }

  // `text` starts at ":" or "(N):".
  bool HexValue(std::wstring_view text, Change* change) {
    std::uint32_t type = REG_BINARY;
    if (text.front() == L'(') {
      std::size_t close = text.find(L')');
      if (close == std::wstring_view::npos || !ParseHex32(text.substr(1, close - 1), &type)) {
        return Skip("hex(N): needs a type of 1 to 8 hex digits", kValueSkipped);
      }
      text.remove_prefix(close + 1);
    }
    if (text.empty() || text.front() != L':') {
      return Skip("expected : after hex or hex(N)", kValueSkipped);
    }
    text.remove_prefix(1);
    if (!HexBytes(text, &change->data)) return false;
    change->type = type;
    if (regedit4_ && IsTextType(type)) return WidenText(type, &change->data);
    return true;
  }

  // The 8-bit text of a REGEDIT4 file's hex(1), hex(2) or hex(7) data in the store's UTF-16.
  bool WidenText(std::uint32_t type, Bytes* data) {
    std::wstring text;
    std::string_view narrow(reinterpret_cast<const char*>(data->data()), data->size());
    if (!lines_.code_set().Decode(narrow, &text)) {
      return Refuse(lines_.code_set().Invalid(Message(
                        {"the hex(", std::to_string(type), ") text of this REGEDIT4 file"})),
                    entry_line_);
    }
    std::string bytes;
    orvanta::text::AppendUtf16LeBytes(orvanta::text::ToUtf16(text), bytes);
    data->assign(bytes.begin(), bytes.end());
    return true;
  }

  // Comma-separated bytes; a backslash after a comma continues them on the next line that is
  // neither empty nor a ; comment. False when the value is dropped.
  bool HexBytes(std::wstring_view text, Bytes* out) {
    bool want_byte = true;
    while (true) {
      SkipBlanks(&text);
      if (text.empty() || text.front() == L';') return true;
      if (text.front() == L'\\') {
        // The Windows tools drop a value whose backslash follows a byte, and read the next line
        // afresh rather than as more of its data.
        if (!want_byte) {
          return Skip("a backslash in hex data must follow a comma", kValueDropped);
        }
        text.remove_prefix(1);
        SkipBlanks(&text);
        if (!text.empty() && text.front() != L';') {
          return Skip("a backslash in hex data must end its line (a ; comment may follow it)",
                      kValueSkipped);
        }
        switch (Continuation(&text)) {
          case Continued::kData:
            continue;
          case Continued::kEnd:
            return true;
          case Continued::kDropped:
            return false;
        }
      }
      if (!want_byte) {
        return Skip(Message({"expected a comma between hex bytes, not \"", Excerpt(text), "\""}),
                    kValueSkipped);
      }
      // A byte is what stands before the next separator.
      std::wstring_view token = text.substr(0, text.find_first_of(L", \t\\;"));
      std::uint32_t value = 0;
      if (token.size() > 2 || !ParseHex32(token, &value)) {
        return Skip(
            Message({"bad hex byte \"", Excerpt(token), "\": a byte is one or two hex digits"}),
            kValueSkipped);
      }
      out->push_back(static_cast<BYTE>(value));
      text.remove_prefix(token.size());
      SkipBlanks(&text);
      want_byte = !text.empty() && text.front() == L',';
      if (want_byte) text.remove_prefix(1);
    }
  }

  // Moves to the line where continued hex data goes on, past empty lines and ; comments. A #
  // line ends the data there, as the Windows tools read it, and is a comment line of its own.
  Continued Continuation(std::wstring_view* text) {
    while (NextLine()) {
      std::wstring_view line = Trimmed(line_);
      if (IsEmptyOrSemicolonComment(line)) continue;
      if (IsHashComment(line)) {
        Skip(Message({"a # line ends the hex data continued from line ",
                      std::to_string(entry_line_), " (# begins no comment there)"}),
             kValueDropped);
        return Continued::kDropped;
      }
      if (!line_problem_.empty()) {
        Refuse(line_problem_);
        return Continued::kDropped;
      }
      if (line == L"\\") {
        Skip("a line of only a backslash inside hex data", kValueDropped);
        return Continued::kDropped;
      }
      *text = line;
      return Continued::kData;
    }
    Skip("the file ends inside hex data", "the value keeps the bytes read so far");
    return Continued::kEnd;
  }

  RegLines lines_;
  bool lenient_;
  std::vector<RegWarning>* warnings_;
  std::wstring line_;
  std::string line_problem_;
  std::size_t entry_line_ = 0;
  bool regedit4_ = false;
  KeyState key_state_ = KeyState::kNone;
  std::size_t key_line_ = 0;
  HKEY root_ = nullptr;
  RegChange current_{};
  bool found_ = false;  // Next() has a change to give
  bool started_ = false;
  bool ended_ = false;  // no entry is to be read after the header
  RegParseError error_;
  bool stopped_ = false;
};

RegReader::RegReader(std::string_view bytes, const RegReadOptions& options,
                     std::vector<RegWarning>* warnings)
    : parser_(std::make_unique<Parser>(bytes, options, warnings)) {}

RegReader::~RegReader() = default;

bool RegReader::Next() { return parser_->Next(); }

const RegChange& RegReader::change() const { return parser_->change(); }

const RegParseError* RegReader::error() const { return parser_->error(); }

bool ParseRegFile(std::string_view bytes, std::vector<RegChange>* changes, RegParseError* error,
                  const RegReadOptions& options, std::vector<RegWarning>* warnings) {
  changes->clear();
  if (warnings != nullptr) warnings->clear();
  RegReader reader(bytes, options, warnings);
  while (reader.Next()) changes->push_back(reader.change());
  if (const RegParseError* stopped = reader.error()) {
    *error = *stopped;
    changes->clear();
    if (warnings != nullptr) warnings->clear();
    return false;
  }
  return true;
}

}  // namespace orvreg
