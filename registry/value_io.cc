#include "registry/value_io.h"

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/text/utf16.h"
#include "platform/value_reading.h"

namespace orvanta::registry {
namespace {

// Values up to this size are read with one query.
constexpr std::size_t kSmallValue = 512;

// The listing buffers of the key object hold 512 characters, terminator included.
constexpr std::size_t kLongestName = 511;

// Fills a CStringArray in listing order, each name made once where it stays.
class ArraySink final : public platform::NameSink {
 public:
  explicit ArraySink(CStringArray& names) : names_(names) {}
  ~ArraySink() override { names_.SetSize(static_cast<INT_PTR>(filled_)); }
  ArraySink(const ArraySink&) = delete;
  ArraySink& operator=(const ArraySink&) = delete;

  void Expect(std::size_t count) override { names_.SetSize(static_cast<INT_PTR>(count)); }
  bool Take(const wchar_t* name, std::size_t length) override {
    if (filled_ == static_cast<std::size_t>(names_.GetSize())) names_.SetSize(names_.GetSize() + 1);
    names_.ElementAt(static_cast<INT_PTR>(filled_++)) = CString(name, static_cast<int>(length));
    return true;
  }

 private:
  CStringArray& names_;
  std::size_t filled_ = 0;
};

void ListNames(HKEY key, platform::Listed what, CStringArray& names) {
  names.RemoveAll();
  ArraySink sink(names);
  platform::ListNames(key, what, kLongestName, sink);
}

// A value too large for one query's buffer, read whole with its type checked before its buffer is
// made.
bool QueryLarge(HKEY key, const wchar_t* name, bool (*accepts)(DWORD type), Bytes* data) {
  DWORD type = REG_NONE;
  return platform::ReadValueWhole(key, name, accepts, &type, data) == ERROR_SUCCESS &&
         accepts(type);
}

// Whether a value of `type` and `size` bytes is one that QueryBinary reads into the caller's
// buffer of `capacity` bytes.
bool TakesBinary(DWORD type, DWORD size, const void* buffer, DWORD capacity) {
  return type == REG_BINARY && size <= capacity && (buffer != nullptr || size == 0);
}

// The bytes of the text up to its first zero character (all of them when there is none).
std::size_t TextBytes(const BYTE* data, std::size_t size) {
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    if (data[i] == 0 && data[i + 1] == 0) return i;
  }
  return size - size % 2;
}

// The stored data of UTF-16 `units`, terminators included.
Bytes UnitData(const std::u16string& units) {
  std::string bytes;
  text::AppendUtf16LeBytes(units, bytes);
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

bool QueryWhole(HKEY key, const wchar_t* name, bool (*accepts)(DWORD type), Bytes* data) {
  // Most values are small: one query into a buffer of the stack reads them whole.
  BYTE small[kSmallValue];
  DWORD type = REG_NONE;
  DWORD size = sizeof small;
  LONG status = RegQueryValueExW(key, name, nullptr, &type, small, &size);
  if (status == ERROR_MORE_DATA) return QueryLarge(key, name, accepts, data);
  if (status != ERROR_SUCCESS || !accepts(type)) return false;
  data->assign(small, small + size);
  return true;
}

bool QueryBinary(HKEY key, const wchar_t* name, void* buffer, DWORD* size) {
  DWORD type = REG_NONE;
  DWORD stored = 0;
  LONG status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &stored);
  if (status == ERROR_SUCCESS && TakesBinary(type, stored, buffer, *size)) {
    // Another process may change the value in between. The answer is then the one that its new
    // state gives: read, or refused with its size (ERROR_MORE_DATA gives that too).
    stored = *size;
    status = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(buffer), &stored);
    if (status == ERROR_SUCCESS && TakesBinary(type, stored, buffer, *size)) {
      *size = stored;
      return true;
    }
  }
  *size = status == ERROR_SUCCESS || status == ERROR_MORE_DATA ? stored : 0;
  return false;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::wstring TextOf(const Bytes& data) {
  return text::WideFromUtf16LeBytes(data.data(), TextBytes(data.data(), data.size()));
}

void AssignText(const BYTE* data, std::size_t size, CString& value) {
  if (size > kSmallValue) {
    value = text::WideFromUtf16LeBytes(data, TextBytes(data, size)).c_str();
    return;
  }
  // Most texts are small: converted on the stack, the CString the one allocation.
  wchar_t text[kSmallValue / 2 + 1];
  text[text::WriteWideFromUtf16LeBytes(data, TextBytes(data, size), text)] = L'\0';
  value = text;
}

bool QueryText(HKEY key, const wchar_t* name, bool (*accepts)(DWORD type), CString& value) {
  BYTE small[kSmallValue];
  DWORD type = REG_NONE;
  DWORD size = sizeof small;
  LONG status = RegQueryValueExW(key, name, nullptr, &type, small, &size);
  if (status == ERROR_MORE_DATA) {
    Bytes data;
    if (!QueryLarge(key, name, accepts, &data)) return false;
    value = TextOf(data).c_str();
    return true;
  }
  if (status != ERROR_SUCCESS || !accepts(type)) return false;
  AssignText(small, size, value);
  return true;
}

bool SetValue(HKEY key, const wchar_t* name, DWORD type, const void* data, std::size_t size) {
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data),
                        static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

Bytes TextData(const wchar_t* text) {
  std::u16string units = text::ToUtf16(text);
  units.push_back(u'\0');
  return UnitData(units);
}

Bytes ListData(const CStringArray& list) {
  std::u16string units;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    text::AppendUtf16(list[i].GetString(), units);
    units.push_back(u'\0');
  }
  units.push_back(u'\0');
  return UnitData(units);
}

bool SetText(HKEY key, const wchar_t* name, const wchar_t* text) {
  Bytes data = TextData(text);
  return SetValue(key, name, REG_SZ, data.data(), data.size());
}

void ListSubKeyNames(HKEY key, CStringArray& names) {
  ListNames(key, platform::Listed::kSubKeys, names);
}

void ListValueNames(HKEY key, CStringArray& names) {
  ListNames(key, platform::Listed::kValues, names);
}

}  // namespace orvanta::registry
