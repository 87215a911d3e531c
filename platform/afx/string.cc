// CString: the wide text of the class library.
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string>
#include <string_view>

#include "orvanta/afx.h"
#include "platform/afx/wide_printf.h"

namespace {

std::wstring_view View(const wchar_t* text) {
  return text == nullptr ? std::wstring_view() : std::wstring_view(text);
}

int Sign(int value) { return (value > 0) - (value < 0); }

wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }

wchar_t Upper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

// In MFC's wide Format a bare %s or %c takes a wide argument, and %S, %C, %hs and %hc a
// narrow one; the C library's wide printf reads the bare forms as narrow (and %S, %C as wide).
// Rewrites `format` into the C library's terms in `*out`. Returns false for a format that must
// not run: an unknown or unfinished conversion, or %n, which would write through an argument.
bool ToLibcFormat(const wchar_t* format, std::wstring* out) {
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    out->push_back(*p);
    if (*p != L'%') continue;
    const wchar_t* flags = ++p;
    // Flags, argument position (n$), width and precision, then the length modifier.
    const wchar_t* accepted =
        orvanta::afx::kTakesArgumentPositions ? L"0123456789-+ #'*.$" : L"0123456789-+ #'*.";
    while (*p != L'\0' && std::wcschr(accepted, *p) != nullptr) ++p;
    const wchar_t* modifier = p;
    while (*p != L'\0' && std::wcschr(L"hlLqjzt", *p) != nullptr) ++p;
    std::wstring_view flag_text(flags, static_cast<std::size_t>(modifier - flags));
    std::wstring_view size(modifier, static_cast<std::size_t>(p - modifier));
    wchar_t conversion = *p;
    switch (conversion) {
      case L'%':
        if (p != flags) return false;
        out->push_back(L'%');
        continue;
      case L's':
      case L'c':
        if (size.empty()) {
          size = L"l";
        } else if (size == L"h") {
          size = {};
        } else if (size != L"l") {
          return false;
        }
        break;
      case L'S':
      case L'C':
        if (!size.empty()) return false;
        conversion = conversion == L'S' ? L's' : L'c';
        break;
      default:
        // The numeric conversions pass as they are. Anything else is refused, %n included, and
        // L'\0' (the format ended inside a conversion), which wcschr would find.
        if (conversion == L'\0' || std::wcschr(L"diouxXeEfFgGaAp", conversion) == nullptr) {
          return false;
        }
        break;
    }
    out->append(flag_text);
    out->append(size);
    out->push_back(conversion);
  }
  return true;
}

// Formats into `*out`. Returns false, leaving `*out` alone, if the format is refused.
bool FormatV(const wchar_t* format, va_list args, std::wstring* out) {
  std::wstring libc_format;
  if (format == nullptr || !ToLibcFormat(format, &libc_format)) return false;

  // Most output is short (a number, a name): try a buffer on the stack first.
  wchar_t small[256];
  va_list first_try;
  va_copy(first_try, args);
  int written = std::vswprintf(small, std::size(small), libc_format.c_str(), first_try);
  va_end(first_try);
  // Output that did not fit gives -1 from glibc, and the length it needs from mingw-w64.
  if (written >= 0 && static_cast<std::size_t>(written) < std::size(small)) {
    out->assign(small, static_cast<std::size_t>(written));
    return true;
  }

  // glibc's vswprintf returns -1 both for a buffer that is too small and for a conversion that
  // fails, so a loop of ever larger buffers could not tell when to stop.
  return orvanta::afx::FormatUnbounded(libc_format.c_str(), args, out);
}

// The length of the run of characters at the start (or the end) of `text` that `drop` accepts.
template <class Drop>
std::size_t LeadingRun(const std::wstring& text, Drop drop) {
  std::size_t n = 0;
  while (n < text.size() && drop(text[n])) ++n;
  return n;
}

template <class Drop>
std::size_t TrailingRun(const std::wstring& text, Drop drop) {
  std::size_t n = 0;
  while (n < text.size() && drop(text[text.size() - 1 - n])) ++n;
  return n;
}

bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

auto IsOneOf(const wchar_t* targets) {
  return [set = View(targets)](wchar_t c) { return set.find(c) != std::wstring_view::npos; };
}

}  // namespace

CString::CString(const wchar_t* text) : text_(View(text)) {}

CString::CString(const wchar_t* text, int length) {
  if (text != nullptr && length > 0) text_.assign(text, static_cast<std::size_t>(length));
}

CString& CString::operator=(const wchar_t* text) {
  text_.assign(View(text));  // safe when `text` points into this string
  return *this;
}

wchar_t CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? text_[static_cast<std::size_t>(index)] : L'\0';
}

CString& CString::operator+=(const CString& text) {
  text_ += text.text_;
  return *this;
}

CString& CString::operator+=(const wchar_t* text) {
  text_ += View(text);
  return *this;
}

CString& CString::operator+=(wchar_t c) {
  text_ += c;
  return *this;
}

int CString::Compare(const wchar_t* text) const {
  return Sign(std::wstring_view(text_).compare(View(text)));
}

int CString::CompareNoCase(const wchar_t* text) const {
  std::wstring_view other = View(text);
  for (std::size_t i = 0; i < text_.size() && i < other.size(); ++i) {
    wchar_t a = Lower(text_[i]);
    wchar_t b = Lower(other[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (text_.size() == other.size()) return 0;
  return text_.size() < other.size() ? -1 : 1;
}

namespace {

// Ends a va_list on every path out of a formatting call, the throwing one included.
struct VaListEnd {
  va_list& args;
  ~VaListEnd() { va_end(args); }
};

}  // namespace

void CString::Format(const wchar_t* format, ...) {
  std::wstring output;
  va_list args;
  va_start(args, format);
  VaListEnd end{args};
  bool ok = FormatV(format, args, &output);
  // Built aside and moved in only now: the arguments may point into text_.
  text_ = ok ? std::move(output) : std::wstring();
}

void CString::AppendFormat(const wchar_t* format, ...) {
  std::wstring output;
  va_list args;
  va_start(args, format);
  VaListEnd end{args};
  if (FormatV(format, args, &output)) text_ += output;
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  const int length = GetLength();
  if (first < 0) first = 0;
  if (count <= 0 || first >= length) return CString();
  if (count > length - first) count = length - first;
  return CString(text_.data() + first, count);
}

CString CString::Right(int count) const {
  const int length = GetLength();
  if (count <= 0) return CString();
  if (count > length) count = length;
  return CString(text_.data() + (length - count), count);
}

int CString::Find(wchar_t c, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  std::size_t at = text_.find(c, static_cast<std::size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* text, int start) const {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  std::size_t at = text_.find(text, static_cast<std::size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeUpper() {
  for (wchar_t& c : text_) c = Upper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (wchar_t& c : text_) c = Lower(c);
  return *this;
}

CString& CString::TrimLeft() {
  text_.erase(0, LeadingRun(text_, IsSpace));
  return *this;
}

CString& CString::TrimRight() {
  text_.erase(text_.size() - TrailingRun(text_, IsSpace));
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(const wchar_t* targets) {
  text_.erase(0, LeadingRun(text_, IsOneOf(targets)));
  return *this;
}

CString& CString::TrimRight(const wchar_t* targets) {
  text_.erase(text_.size() - TrailingRun(text_, IsOneOf(targets)));
  return *this;
}

CString& CString::Trim(const wchar_t* targets) { return TrimRight(targets).TrimLeft(targets); }

CString operator+(const CString& a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, const wchar_t* b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const wchar_t* a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, wchar_t b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(wchar_t a, const CString& b) {
  CString result(&a, 1);
  result += b;
  return result;
}

bool operator==(const CString& a, const CString& b) { return (a <=> b) == 0; }

bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }

std::strong_ordering operator<=>(const CString& a, const CString& b) {
  return std::wstring_view(a.GetString(), static_cast<std::size_t>(a.GetLength())) <=>
         std::wstring_view(b.GetString(), static_cast<std::size_t>(b.GetLength()));
}

std::strong_ordering operator<=>(const CString& a, const wchar_t* b) { return a.Compare(b) <=> 0; }
