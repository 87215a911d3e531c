// orvreg set KEY NAME --type TYPE [DATA...]: one value, through the registry operations.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/store_error.h"
#include "tools/orvreg/value_data.h"

namespace orvreg {
namespace {

constexpr const char* kName = "set";

// A value as RegSetValueExW takes it: the type and the bytes laid out for it. `type` starts
// uninitialized, so read it only once BuildData has returned kOk.
struct Typed {
  DWORD type;
  Bytes data;
};

// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, "010" gives 8, and "08"
// is refused because parsing stops at the 8. `*value` is written only on success.
bool ParseNumber(const std::string& text, std::uint32_t* value) {
  // strtoull itself takes a minus sign and wraps the result, so "-18446744073709551615" would pass
  // the range check below as 1.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  unsigned long long number = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || number > 0xFFFFFFFFull) return false;
  *value = static_cast<std::uint32_t>(number);
  return true;
}

// Joins the words before pairing digits, so "de,ad", "de ad" and "dead" give the same two bytes,
// and a pair may even straddle two words. No digits at all succeed with no bytes. On failure `out`
// may already hold the leading bytes.
bool ParseBytes(const std::vector<std::string>& words, Bytes* out) {
  std::wstring digits;
  for (const std::string& word : words) {
    for (char c : word) {
      if (c != ',' && c != ' ')
        digits.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
  }
  // Every substr below must hold two digits; with "abc" the last would hold one.
  if (digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    std::uint32_t byte = 0;
    if (!ParseHex32(std::wstring_view(digits).substr(i, 2), &byte)) return false;
    out->push_back(static_cast<BYTE>(byte));
  }
  return true;
}

// The value's type and data from the command line; otherwise says why not and returns kUsage.
int BuildData(const std::string& type, const std::vector<std::string>& data, Typed* out) {
  if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
    if (data.size() != 1) return Fail(kName, kUsage, type + " takes one text");
    *out = {static_cast<DWORD>(type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ),
            TextData(orvanta::text::FromUtf8(data[0]))};
  } else if (type == "REG_DWORD") {
    std::uint32_t number = 0;
    if (data.size() != 1) return Fail(kName, kUsage, "REG_DWORD takes one number");
    if (!ParseNumber(data[0], &number)) {
      return Fail(kName, kUsage, "\"" + data[0] + "\" is no number from 0 to 4294967295");
    }
    *out = {REG_DWORD, DwordData(number)};
  } else if (type == "REG_BINARY") {
    out->type = REG_BINARY;
    if (!ParseBytes(data, &out->data)) {
      return Fail(kName, kUsage, "REG_BINARY data must be pairs of hex digits");
    }
  } else if (type == "REG_MULTI_SZ") {
    std::vector<std::wstring> texts;
    for (const std::string& text : data) {
      // Within REG_MULTI_SZ data an empty text marks the end of the list, so those after it would
      // be lost to readers.
      if (text.empty()) return Fail(kName, kUsage, "a REG_MULTI_SZ cannot hold an empty text");
      texts.push_back(orvanta::text::FromUtf8(text));
    }
    *out = {REG_MULTI_SZ, ListData(texts)};
  } else {
    return Fail(kName, kUsage,
                "--type must be REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY or REG_MULTI_SZ");
  }
  return kOk;
}

// The paths of the keys that creating `path` would make, deepest last.
std::vector<std::wstring> MissingKeys(HKEY root, const std::wstring& path) {
  // For "A\B\C" the prefixes tried are "A", "A\B" and "A\B\C"; the last comes when find returns
  // npos, which also ends the loop. An empty path names the root itself and yields nothing.
  std::vector<std::wstring> missing;
  for (std::size_t end = 0; end != std::wstring::npos && !path.empty();) {
    end = path.find(L'\\', end + 1);
    std::wstring prefix = path.substr(0, end);
    HKEY key = nullptr;
    // Below a missing key nothing can exist, so deeper prefixes are listed without being opened.
    if (!missing.empty() ||
        RegOpenKeyExW(root, prefix.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      missing.push_back(prefix);
    } else {
      RegCloseKey(key);
    }
  }
  return missing;
}

}  // namespace

// Needs at least two positional arguments, the key and the value name, which are indexed here
// without a check. The store is changed only after type, data and name have passed.
int RunSet(const Args& args) {
  KeyName key;
  if (!KeyArgument(kName, args.positional[0], &key)) return kUsage;
  auto type = args.options.find("--type");
  if (type == args.options.end()) return Fail(kName, kUsage, "--type is required");
  Typed value;
  std::vector<std::string> data(args.positional.begin() + 2, args.positional.end());
  for (const std::string& text : args.positional) {
    if (!orvanta::text::IsValidUtf8(text)) {
      return Fail(kName, kUsage, "an argument is not valid UTF-8");
    }
  }
  // Relies on kOk being zero: any other code is a failure that BuildData has already reported.
  if (int code = BuildData(type->second, data, &value)) return code;
  std::wstring name = orvanta::text::FromUtf8(args.positional[1]);
  if (const char* problem = ValueNameProblem(name)) return Fail(kName, kUsage, problem);

  // Creating the key and setting the value are two transactions; should the second fail, the
  // keys the first made are taken away again, so that a failed set leaves nothing behind.
  std::vector<std::wstring> created = MissingKeys(key.root, key.path);
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExW(key.root, key.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(handle, name.c_str(), 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size()));
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) {
      // Deepest first, as RegDeleteKeyW refuses a key that has subkeys: if only A existed, A\B\C
      // goes before A\B. The results are ignored so that `status` still tells why the set failed.
      for (auto it = created.rbegin(); it != created.rend(); ++it)
        RegDeleteKeyW(key.root, it->c_str());
    }
  }
  if (status != ERROR_SUCCESS) {
    ReportStoreError(kName, key, status);
    return kFailed;
  }
  return kOk;
}

}  // namespace orvreg
