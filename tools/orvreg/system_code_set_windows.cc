#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "tools/orvreg/system_code_set.h"

namespace orvreg {
namespace {

// The names that the Linux build's iconv gives the code pages most .reg files are written in
// (UTF-8 among them, which a file without a byte-order mark may name too).
struct NamedCodePage {
  const char* name;
  UINT code_page;
};
constexpr NamedCodePage kNamed[] = {
    {"ISO-8859-1", 28591}, {"LATIN1", 28591}, {"ISO-8859-2", 28592}, {"ISO-8859-15", 28605},
    {"LATIN-9", 28605},    {"KOI8-R", 20866}, {"SHIFT_JIS", 932},    {"SJIS", 932},
    {"EUC-JP", 20932},     {"GB2312", 936},   {"GBK", 936},          {"BIG5", 950},
    {"EUC-KR", 949},       {"ASCII", 20127},  {"US-ASCII", 20127},   {"UTF-8", CP_UTF8},
    {"UTF8", CP_UTF8},
};

// CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP: numbers that stand for whichever code page the
// machine or the thread uses, so that the same file would read differently from one machine to
// the next.
constexpr UINT kLastMachineCodePage = CP_THREAD_ACP;

// CP1252, WINDOWS-1252 or 1252 name code page 1252; other names come from the table. None when
// `name` is neither.
std::optional<UINT> CodePageOf(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const NamedCodePage& named : kNamed) {
    if (name == named.name) return named.code_page;
  }
  for (std::string_view prefix : {"CP", "WINDOWS-", ""}) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    UINT number = 0;
    const char* digits = name.data() + prefix.size();
    auto [end, error] = std::from_chars(digits, name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size() && end != digits) return number;
  }
  return std::nullopt;
}

// Whether MultiByteToWideChar can tell the bytes that are no text in `code_page`: it refuses
// MB_ERR_INVALID_CHARS for some (UTF-7, Symbol, the ISO-2022 and ISCII ones).
bool TellsInvalidBytes(UINT code_page) {
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, "a", 1, nullptr, 0) != 0 ||
         GetLastError() != ERROR_INVALID_FLAGS;
}

class CodePage final : public SystemCodeSet {
 public:
  explicit CodePage(UINT code_page) : code_page_(code_page) {}

  bool Decode(std::string_view bytes, std::wstring* text) override {
    text->clear();
    if (bytes.empty()) return true;
    int size = static_cast<int>(bytes.size());
    int length =
        MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    bool valid = length > 0;
    // Bytes that are no text here are decoded anyway, each as the code page's stand-in, so that
    // the lines can still be told apart; the caller is told.
    DWORD flags = valid ? MB_ERR_INVALID_CHARS : 0;
    if (!valid) length = MultiByteToWideChar(code_page_, 0, bytes.data(), size, nullptr, 0);
    text->resize(static_cast<std::size_t>(std::max(length, 0)));
    MultiByteToWideChar(code_page_, flags, bytes.data(), size, text->data(), length);
    return valid;
  }

  // No flags, which every code page takes: a character that the code page lacks comes out as its
  // default character or a near one, which the caller finds by decoding the bytes again.
  bool Encode(std::wstring_view text, std::string* bytes) override {
    bytes->clear();
    if (text.empty()) return true;
    int size = static_cast<int>(text.size());
    int length =
        WideCharToMultiByte(code_page_, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    bytes->resize(static_cast<std::size_t>(length));
    return WideCharToMultiByte(code_page_, 0, text.data(), size, bytes->data(), length, nullptr,
                               nullptr) == length;
  }

 private:
  UINT code_page_;
};

}  // namespace

std::unique_ptr<SystemCodeSet> OpenSystemCodeSet(const std::string& name, std::string* why) {
  std::optional<UINT> code_page = CodePageOf(name);
  CPINFO info;
  if (code_page.has_value() && *code_page <= kLastMachineCodePage) {
    *why = name + " names no code page: 0 to 3 stand for whichever one the machine uses (name " +
           "that one, as CP1252 or by its number)";
  } else if (!code_page.has_value() || GetCPInfo(*code_page, &info) == 0) {
    *why = "Windows knows no code page " + name + " (name one as CP1252 or by its number)";
  } else if (!TellsInvalidBytes(*code_page)) {
    *why = "Windows cannot tell which bytes are no text in code page " + name +
           ", so no line of the file could be checked";
  } else {
    return std::make_unique<CodePage>(*code_page);
  }
  return nullptr;
}

}  // namespace orvreg
