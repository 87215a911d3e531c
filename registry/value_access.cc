// The typed value operations of the key object, each one piece of store work in the frame of the
// opening and closing steps.
#include <cstring>
#include <vector>

#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"
#include "platform/registry.h"
#include "platform/text/narrow.h"
#include "platform/text/utf16.h"
#include "registry/key_frame.h"
#include "registry/number_text.h"
#include "registry/value_io.h"

using orvanta::registry::KeyFrame;
using orvanta::registry::kReadAccess;
using orvanta::registry::kReadWriteAccess;

namespace {

using orvanta::AtBoundary;
using orvanta::registry::Bytes;
using orvanta::registry::IsText;
using orvanta::registry::QueryText;
using orvanta::registry::QueryWhole;
using orvanta::registry::SetValue;
using orvanta::registry::TextOf;

bool IsList(DWORD type) { return type == REG_MULTI_SZ; }

}  // namespace

int CKRegKey::ReadStr(const wchar_t* name, CString& value) {
  return KeyFrame::Run(*this, kReadAccess,
                       [&](HKEY key) { return QueryText(key, name, IsText, value); });
}

// Unlike the wide overload, this one asks the frame for read-write access and converts the text
// into the caller's buffer.
int CKRegKey::ReadStr(const wchar_t* name, char* buffer, DWORD buffer_size) {
  return KeyFrame::Run(*this, kReadWriteAccess, [&](HKEY key) {
    Bytes data;
    if (!QueryWhole(key, name, IsText, &data)) return false;
    // The test compares the stored UTF-16 bytes, terminator included, with the buffer's size, and
    // equality is refused too. "abc" stored with its terminator takes 8 bytes, so the buffer must
    // have at least 9. A size of 0 is always refused.
    if (buffer == nullptr || data.size() >= buffer_size) return false;
    return orvanta::text::WideToNarrow(TextOf(data), buffer, buffer_size) != 0;
  });
}

// Integers are kept as text, so the value goes through ReadStr and a REG_DWORD is refused. Text
// such as "0x10" gives 16, and text without a number gives 0 with a result of 1. On failure the
// caller's integer is unchanged.
int CKRegKey::ReadInt(const wchar_t* name, int* value) {
  return AtBoundary(0, [&] {
    CString text;
    if (value == nullptr || !ReadStr(name, text)) return 0;
    *value = orvanta::registry::ParseInt(text);
    return 1;
  });
}

int CKRegKey::ReadDouble(const wchar_t* name, double* value) {
  return AtBoundary(0, [&] {
    CString text;
    if (value == nullptr || !ReadStr(name, text)) return 0;
    *value = orvanta::registry::ParseDouble(text);
    return 1;
  });
}

int CKRegKey::ReadDword(const wchar_t* name, DWORD* value) {
  return KeyFrame::Run(*this, kReadAccess, [&](HKEY key) {
    // A value longer than four bytes fails the query, and a shorter REG_DWORD leaves the missing
    // high bytes zero. The bytes are joined lowest first: 78 56 34 12 gives 0x12345678. The top
    // byte is widened to DWORD before its shift so that it cannot reach the sign bit of an int.
    BYTE bytes[4] = {0, 0, 0, 0};
    DWORD size = sizeof bytes;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return false;
    if (type != REG_DWORD || value == nullptr) return false;
    *value = static_cast<DWORD>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)) |
             (static_cast<DWORD>(bytes[3]) << 24);
    return true;
  });
}

int CKRegKey::ReadBin(const wchar_t* name, unsigned char* buffer, DWORD* size) {
  return KeyFrame::Run(*this, kReadAccess, [&](HKEY key) {
    // QueryBinary reads and writes through the size pointer, so null is refused first. A 10-byte
    // value read with a capacity of 4 gives 0 and leaves 10 in the size, which tells the caller
    // what to allocate.
    return size != nullptr && orvanta::registry::QueryBinary(key, name, buffer, size);
  });
}

int CKRegKey::ReadMultiStr(const wchar_t* name, CStringArray& list) {
  return KeyFrame::Run(*this, kReadAccess, [&](HKEY key) {
    Bytes data;
    if (!QueryWhole(key, name, IsList, &data)) return false;
    std::u16string units = orvanta::text::FromUtf16LeBytes(data.data(), data.size());
    // Emptied only once the data is read, so a missing value or one of another type leaves the
    // caller's list as it was.
    list.RemoveAll();
    std::u16string_view rest = units;
    // An empty string ends the list, as the format has it: "a", "", "b" reads back as "a" alone.
    // Data that lacks its last terminator still gives its final string, since npos takes the rest
    // and ends the loop.
    while (!rest.empty() && rest.front() != u'\0') {
      std::size_t end = rest.find(u'\0');
      list.Add(CString(orvanta::text::ToWide(rest.substr(0, end)).c_str()));
      rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    }
    return true;
  });
}

int CKRegKey::WriteStr(const wchar_t* name, const wchar_t* text) {
  if (text == nullptr) return 0;
  return KeyFrame::Run(*this, kReadWriteAccess,
                       [&](HKEY key) { return orvanta::registry::SetText(key, name, text); });
}

int CKRegKey::WriteInt(const wchar_t* name, int value) {
  // The text is made before WriteStr enters its frame, so running out of memory there needs this
  // boundary. The temporary lives until WriteStr returns.
  return AtBoundary(0, [&] { return WriteStr(name, orvanta::registry::FormatInt(value).c_str()); });
}

int CKRegKey::WriteDouble(const wchar_t* name, double value) {
  return AtBoundary(0,
                    [&] { return WriteStr(name, orvanta::registry::FormatDouble(value).c_str()); });
}

int CKRegKey::WriteDword(const wchar_t* name, DWORD value) {
  return KeyFrame::Run(*this, kReadWriteAccess, [&](HKEY key) {
    const BYTE bytes[4] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF),
                           static_cast<BYTE>((value >> 16) & 0xFF), static_cast<BYTE>(value >> 24)};
    return SetValue(key, name, REG_DWORD, bytes, sizeof bytes);
  });
}

int CKRegKey::WriteBin(const wchar_t* name, unsigned char* data, DWORD size) {
  // Null data is accepted only with size 0, which stores an empty value.
  if (data == nullptr && size != 0) return 0;
  return KeyFrame::Run(*this, kReadWriteAccess,
                       [&](HKEY key) { return SetValue(key, name, REG_BINARY, data, size); });
}

int CKRegKey::WriteMultiStr(const wchar_t* name, CStringArray& list) {
  return KeyFrame::Run(*this, kReadWriteAccess, [&](HKEY key) {
    // The size written counts every terminator: "ab" and "c" make 12 bytes, and an empty list
    // makes 2.
    Bytes data = orvanta::registry::ListData(list);
    return SetValue(key, name, REG_MULTI_SZ, data.data(), data.size());
  });
}
