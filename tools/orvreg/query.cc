// orvreg query KEY [--recursive]: a key's values, then its sub-keys.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/store_error.h"
#include "tools/orvreg/value_format.h"

namespace orvreg {
namespace {

std::string Utf8(const std::wstring& text) { return orvanta::text::ToUtf8(text); }

// Prints one key and, when `recursive`, everything below it. False after a store failure.
bool PrintKey(const KeyName& name, bool recursive) {
  HKEY key = nullptr;
  if (LONG status = RegOpenKeyExW(name.root, name.path.c_str(), 0, KEY_READ, &key)) {
    ReportStoreError(name, status);
    return false;
  }
  std::printf("%s\n", Utf8(FullName(name)).c_str());
  bool ok = true;
  for (DWORD index = 0;; ++index) {
    wchar_t value_name[16384];
    DWORD length = 16384, type = 0, size = 0;
    LONG status = RegEnumValueW(key, index, value_name, &length, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    std::vector<BYTE> data(size);
    if (status == ERROR_SUCCESS) {
      status = RegQueryValueExW(key, value_name, nullptr, &type, data.data(), &size);
      data.resize(size);
    }
    if (status != ERROR_SUCCESS) {
      ReportStoreError(name, status);
      ok = false;
      break;
    }
    std::string shown = length == 0 ? "(Default)" : Utf8(std::wstring(value_name, length));
    std::vector<std::string> lines = FormatData(type, data);
    std::printf("    %s    %s    %s\n", shown.c_str(), TypeName(type).c_str(),
                lines.empty() ? "" : lines[0].c_str());
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::printf("    %*s    %s\n", static_cast<int>(shown.size() + 4 + TypeName(type).size()), "",
                  lines[i].c_str());
    }
  }
  std::vector<std::wstring> sub_keys;
  for (DWORD index = 0; ok; ++index) {
    wchar_t sub_key[256];
    DWORD length = 256;
    LONG status = RegEnumKeyExW(key, index, sub_key, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) {
      ReportStoreError(name, status);
      ok = false;
      break;
    }
    sub_keys.emplace_back(sub_key, length);
  }
  RegCloseKey(key);
  for (const std::wstring& sub_key : sub_keys) {
    KeyName child{name.root, name.path.empty() ? sub_key : name.path + L"\\" + sub_key};
    if (recursive) {
      std::printf("\n");
      ok = PrintKey(child, true) && ok;
    } else {
      std::printf("%s\n", Utf8(FullName(child)).c_str());
    }
  }
  return ok;
}

}  // namespace

int RunQuery(const std::vector<std::string>& args) {
  bool recursive = false;
  std::vector<std::string> positional;
  for (const std::string& arg : args) {
    if (arg == "--recursive" || arg == "-r") {
      recursive = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "orvreg query: unknown option %s\n", arg.c_str());
      return kUsage;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1) {
    std::fprintf(stderr, "usage: orvreg query KEY [--recursive]\n");
    return kUsage;
  }
  KeyName name;
  if (!ParseKeyName(positional[0], &name)) {
    std::fprintf(stderr,
                 "orvreg query: %s: the key must begin with HKEY_LOCAL_MACHINE (HKLM) or "
                 "HKEY_CURRENT_USER (HKCU)\n",
                 positional[0].c_str());
    return kUsage;
  }
  return PrintKey(name, recursive) ? kOk : kFailed;
}

}  // namespace orvreg
