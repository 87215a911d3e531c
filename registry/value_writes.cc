/*
 * Collects changes to one key and its sub-keys in memory, then hands them to the platform layer as
 * one set. The setters turn their values into stored bytes and queue them; nothing reaches the
 * store until Apply. Changes are named by root and path, so no key handle is held here.
 */
#include "registry/value_writes.h"

#include <utility>

#include "registry/key_frame.h"
#include "registry/number_text.h"

namespace orvanta::registry {

ValueWrites::ValueWrites(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {}

std::optional<ValueWrites> ValueWrites::Below(const CKRegKey& key, const wchar_t* sub_key) {
  HKEY root = nullptr;
  std::wstring path;
  // A key whose path cannot be worked out gives no set at all, so callers must test the result
  // before queuing.
  if (!KeyFrame::PathOf(key, &root, &path)) return std::nullopt;
  KeyFrame::AppendName(sub_key, &path);
  return ValueWrites(root, std::move(path));
}

void ValueWrites::Str(const wchar_t* name, const wchar_t* text) {
  Add(name, REG_SZ, TextData(text));
}

void ValueWrites::Int(const wchar_t* name, int value) { Str(name, FormatInt(value).c_str()); }

void ValueWrites::Double(const wchar_t* name, double value) {
  Str(name, FormatDouble(value).c_str());
}

void ValueWrites::MultiStr(const wchar_t* name, const CStringArray& list) {
  Add(name, REG_MULTI_SZ, ListData(list));
}

void ValueWrites::Bin(const wchar_t* name, const void* data, std::size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // The bytes are copied, so the caller's buffer may go before Apply.
  Add(name, REG_BINARY, Bytes(bytes, bytes + size));
}

void ValueWrites::Remove(const wchar_t* name) {
  changes_.push_back(platform::Change{
      platform::Change::Kind::kDeleteValue, path_, name != nullptr ? name : L"", REG_NONE, {}});
}

void ValueWrites::RemoveTree(const wchar_t* sub_key) {
  // Extends a copy, because later changes still need the set's own path.
  std::wstring path = path_;
  KeyFrame::AppendName(sub_key, &path);
  changes_.push_back(
      platform::Change{platform::Change::Kind::kDeleteTree, std::move(path), L"", REG_NONE, {}});
}

// The queue is left as it is, so a second call would submit the same changes again.
LSTATUS ValueWrites::Apply() const { return platform::ApplyChanges(root_, changes_); }

void ValueWrites::Add(const wchar_t* name, DWORD type, Bytes data) {
  changes_.push_back(platform::Change{.kind = platform::Change::Kind::kSetValue,
                                      .path = path_,
                                      .name = name != nullptr ? name : L"",
                                      .type = type,
                                      .data = std::move(data)});
}

}  // namespace orvanta::registry
