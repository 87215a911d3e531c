// orvreg complete-key WORD: the key paths that complete WORD, for the shell's completion; a
// hidden command. Each sub-key of the key that WORD names up to its last backslash whose name
// begins with what follows it (without regard to case) is printed as a full path, one a line,
// ending in a backslash. A root name alone completes to the root and its backslash.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/key_reader.h"

namespace orvreg {
namespace {

bool StartsWithFolded(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (FoldedChar(text[i]) != FoldedChar(prefix[i])) return false;
  }
  return true;
}

void PrintCandidate(std::wstring_view text) {
  std::printf("%s\n", orvanta::text::ToUtf8(text).c_str());
}

}  // namespace

int RunCompleteKey(const Args& args) {
  std::wstring word = orvanta::text::FromUtf8(args.positional[0]);
  std::size_t cut = word.rfind(L'\\');
  if (cut == std::wstring::npos) {
    for (std::wstring_view root : {L"HKEY_LOCAL_MACHINE", L"HKEY_CURRENT_USER", L"HKLM", L"HKCU"}) {
      if (StartsWithFolded(root, word)) PrintCandidate(std::wstring(root) + L"\\");
    }
    return kOk;
  }
  std::wstring parent_text = word.substr(0, cut);
  std::wstring_view partial = std::wstring_view(word).substr(cut + 1);
  KeyName parent;
  if (!ParseKeyName(parent_text, &parent)) return kOk;
  KeyContents contents;
  if (ReadKey(parent, &contents) != ERROR_SUCCESS) return kOk;
  for (const std::wstring& name : contents.sub_keys) {
    // One candidate a line: a name with a line break in it cannot be offered.
    if (name.find(L'\n') != std::wstring::npos) continue;
    if (StartsWithFolded(name, partial)) PrintCandidate(parent_text + L"\\" + name + L"\\");
  }
  return kOk;
}

}  // namespace orvreg
