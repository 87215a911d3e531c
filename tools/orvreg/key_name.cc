/*
 * Converts between written key names and a root with a path, and checks paths and value names
 * against the store's limits. Parsing only splits off the root; the path is not checked until
 * KeyPathProblem or KeyPathStatus is called. Those two share FindPathProblem, so the words and the
 * status for a path cannot disagree.
 */
#include "tools/orvreg/key_name.h"

#include <cstdint>

#include "platform/registry.h"
#include "platform/text/fold.h"
#include "platform/text/utf16.h"
#include "platform/text/utf8.h"

namespace orvreg {
namespace {

using orvanta::platform::kMaxKeyDepth;
using orvanta::platform::kMaxKeyNameUnits;
using orvanta::platform::kMaxValueNameUnits;

// Folds only A to Z, which is enough for the root names and does not depend on the locale.
bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool ParseKeyName(std::wstring_view text, KeyName* out) {
  // Without a backslash, cut is npos and the whole text is the root. "HKLM" and "HKLM\" both give
  // an empty path. On failure `out` is left untouched.
  std::size_t cut = text.find(L'\\');
  std::wstring_view root = text.substr(0, cut);
  static const struct {
    const wchar_t* name;
    HKEY root;
  } kRoots[] = {{L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                {L"HKLM", HKEY_LOCAL_MACHINE},
                {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                {L"HKCU", HKEY_CURRENT_USER}};
  for (const auto& known : kRoots) {
    if (SameIgnoringAsciiCase(root, known.name)) {
      out->root = known.root;
      out->path =
          cut == std::wstring_view::npos ? std::wstring() : std::wstring(text.substr(cut + 1));
      return true;
    }
  }
  return false;
}

bool ParseKeyName(const std::string& text, KeyName* out) {
  return ParseKeyName(orvanta::text::FromUtf8(text), out);
}

namespace {

// What can be wrong with a key path: the status the store gives it and the words that tell it.
struct PathProblem {
  LONG status;
  const char* text;
};
// The enumerators index kPathProblems, so a new one needs its entry at the same position. The
// texts there spell out the limits as literals, which have to follow kMaxKeyNameUnits and
// kMaxKeyDepth.
enum PathFault { kZeroCharacter, kEmptyComponent, kNameTooLong, kTooDeep };
// In the order of PathFault.
constexpr PathProblem kPathProblems[] = {
    {ERROR_INVALID_PARAMETER, "a key name holds a zero character"},
    {ERROR_BAD_PATHNAME, "a key name in the path is empty"},
    {ERROR_INVALID_PARAMETER, "a key name is longer than 255 characters"},
    {ERROR_INVALID_PARAMETER, "the path is more than 512 keys deep"},
};

const PathProblem* FindPathProblem(std::wstring_view path) {
  if (path.find(L'\0') != std::wstring_view::npos) return &kPathProblems[kZeroCharacter];
  // One trailing backslash is allowed, as the store allows it.
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  // An empty path is the root itself and is valid, and so is a single backslash, cut to nothing
  // above. Two backslashes leave one, which fails below as an empty component.
  if (path.empty()) return nullptr;
  std::size_t depth = 0;
  while (true) {
    std::size_t cut = path.find(L'\\');
    std::wstring_view component = path.substr(0, cut);
    if (component.empty()) return &kPathProblems[kEmptyComponent];
    // Counted in UTF-16 units, not with size(): where wchar_t is 32 bits wide, a character beyond
    // the Basic Multilingual Plane is one element but two units.
    if (orvanta::text::Utf16Length(component) > kMaxKeyNameUnits) {
      return &kPathProblems[kNameTooLong];
    }
    // Exactly kMaxKeyDepth components pass; the next one is refused.
    if (++depth > kMaxKeyDepth) return &kPathProblems[kTooDeep];
    if (cut == std::wstring_view::npos) return nullptr;
    path.remove_prefix(cut + 1);
  }
}

}  // namespace

const char* KeyPathProblem(std::wstring_view path) {
  const PathProblem* problem = FindPathProblem(path);
  return problem == nullptr ? nullptr : problem->text;
}

LONG KeyPathStatus(std::wstring_view path) {
  const PathProblem* problem = FindPathProblem(path);
  return problem == nullptr ? ERROR_SUCCESS : problem->status;
}

const char* ValueNameProblem(std::wstring_view name) {
  if (name.find(L'\0') != std::wstring_view::npos) return "the value name holds a zero character";
  if (orvanta::text::Utf16Length(name) > kMaxValueNameUnits) {
    return "the value name is longer than 16,383 characters";
  }
  return nullptr;
}

std::wstring FullName(const KeyName& key) {
  std::wstring name = key.root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
  if (!key.path.empty()) name += L"\\" + key.path;
  return name;
}

wchar_t FoldedChar(wchar_t c) {
  const std::uint32_t code = static_cast<std::uint32_t>(c);
  // Narrowing to char16_t would drop the high bits and fold the wrong character: 0x10041 would
  // turn into 0x41, the letter A.
  if (code > 0xFFFF) return c;
  return static_cast<wchar_t>(orvanta::text::FoldUnit(static_cast<char16_t>(code)));
}

}  // namespace orvreg
