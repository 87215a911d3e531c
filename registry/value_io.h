// Single values read and written on an open store key, as the key object and the profile helpers
// both store them.
#ifndef ORVANTA_REGISTRY_VALUE_IO_H_
#define ORVANTA_REGISTRY_VALUE_IO_H_

#include <cstddef>
#include <string>
#include <vector>

#include "orvanta/afx.h"
#include "orvanta/platform.h"

namespace orvanta::registry {

using Bytes = std::vector<BYTE>;

// Reads a value whole when `accepts(type)`: a small one with one query, a larger one by the
// two-query protocol (type and size, then exactly that many bytes), so that a value of another
// type is refused before anything is allocated for it. A value that another process lengthens
// between the queries is asked for again with its new size, so that the read gives it as it
// stood at one moment; only one lengthened before each of a few dozen tries fails. On failure
// `data` is unchanged.
bool QueryWhole(HKEY key, const wchar_t* name, bool (*accepts)(DWORD type), Bytes* data);

// The types that the text reads take: REG_SZ and REG_EXPAND_SZ.
bool IsText(DWORD type);

// A REG_BINARY value into `buffer`, `*size` its capacity in and the size out. When the value is
// missing, of another type or larger than the capacity: false, with the stored size in `*size`
// (0 for a missing value) and the buffer untouched. A value that another process changes between
// the size query and the data query gives the answer that its new state gives.
bool QueryBinary(HKEY key, const wchar_t* name, void* buffer, DWORD* size);

// Stored text up to its first zero character or the end of the data.
std::wstring TextOf(const Bytes& data);

// Sets `value` to the text of `size` bytes of stored data, as TextOf reads them.
void AssignText(const BYTE* data, std::size_t size, CString& value);

// Reads a value whose type `accepts` as its text (TextOf) into `value`; on failure `value` is
// unchanged.
bool QueryText(HKEY key, const wchar_t* name, bool (*accepts)(DWORD type), CString& value);

bool SetValue(HKEY key, const wchar_t* name, DWORD type, const void* data, std::size_t size);

// The stored data of `text` as a REG_SZ: UTF-16LE, zero-terminated.
Bytes TextData(const wchar_t* text);
// The stored data of `list` as a REG_MULTI_SZ: each string zero-terminated, then one more zero.
Bytes ListData(const CStringArray& list);

// Stores `text` as a zero-terminated REG_SZ.
bool SetText(HKEY key, const wchar_t* name, const wchar_t* text);

// Empties `names`, then appends the key's sub-key (or value) names by index until the first
// failure: no more names, or one longer than 511 characters (the listing buffers hold 512).
void ListSubKeyNames(HKEY key, CStringArray& names);
void ListValueNames(HKEY key, CStringArray& names);

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_VALUE_IO_H_
