#include "tools/orvreg/key_name.h"

#include <strings.h>

#include "platform/text/utf8.h"

namespace orvreg {

bool ParseKeyName(const std::string& text, KeyName* out) {
  std::size_t cut = text.find('\\');
  std::string root = text.substr(0, cut);
  static const struct {
    const char* name;
    HKEY root;
  } kRoots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                {"HKLM", HKEY_LOCAL_MACHINE},
                {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                {"HKCU", HKEY_CURRENT_USER}};
  for (const auto& known : kRoots) {
    if (strcasecmp(root.c_str(), known.name) == 0) {
      out->root = known.root;
      out->path =
          cut == std::string::npos ? std::wstring() : orvanta::text::FromUtf8(text.substr(cut + 1));
      return true;
    }
  }
  return false;
}

std::wstring FullName(const KeyName& key) {
  std::wstring name = key.root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
  if (!key.path.empty()) name += L"\\" + key.path;
  return name;
}

}  // namespace orvreg
