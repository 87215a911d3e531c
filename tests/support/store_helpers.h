// Short forms of the registry calls for tests: each returns the store's status, so a test can
// assert on it, and converts text the way the library stores it (UTF-16LE bytes); and a snapshot
// of everything below a key, to show that a call changed nothing.
#ifndef ORVANTA_TESTS_SUPPORT_STORE_HELPERS_H_
#define ORVANTA_TESTS_SUPPORT_STORE_HELPERS_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace orvanta::testing {

using Bytes = std::vector<BYTE>;

// The bytes of a REG_SZ holding `text`, terminator included.
Bytes TextBytes(const std::wstring& text);

LONG CreateKey(HKEY base, const wchar_t* path, HKEY* key, REGSAM access = KEY_READ | KEY_WRITE);
LONG OpenKey(HKEY base, const wchar_t* path, HKEY* key, REGSAM access = KEY_READ);
LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text);
LONG SetBytes(HKEY key, const wchar_t* name, DWORD type, const Bytes& data);

// Reads a value by the two-query protocol: type and size, then the data.
LONG GetValue(HKEY key, const wchar_t* name, DWORD* type, Bytes* data);

// Lists every sub-key (or value) name by index; the status is that of the call that ended it
// (ERROR_NO_MORE_ITEMS for a complete listing).
LONG ListSubKeys(HKEY key, std::vector<std::wstring>* names);
LONG ListValues(HKEY key, std::vector<std::wstring>* names);

// Writes `text` to `name` below `root`\`path` in one go: create, set, close.
LONG WriteText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text);
// Reads it back as text (REG_SZ or REG_EXPAND_SZ), in one go.
LONG ReadText(HKEY root, const wchar_t* path, const wchar_t* name, std::wstring* text);

// Every stored item below a key: "path" for a key, "path|value name" => type and bytes for a value.
using Snapshot = std::map<std::wstring, std::pair<DWORD, Bytes>>;
Snapshot TakeSnapshot(HKEY root, const std::wstring& path);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_SUPPORT_STORE_HELPERS_H_
