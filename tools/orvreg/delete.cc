// orvreg delete KEY [NAME] [--recursive]: a value, a key, or a key with everything below it.
#include <string>

#include "platform/registry.h"
#include "platform/registry_changes.h"
#include "platform/text/utf8.h"
#include "tools/orvreg/command.h"
#include "tools/orvreg/key_name.h"
#include "tools/orvreg/key_reader.h"
#include "tools/orvreg/printable.h"
#include "tools/orvreg/store_error.h"

namespace orvreg {
namespace {

constexpr const char* kName = "delete";

int Failed(const KeyName& key, LONG status) {
  ReportStoreError(kName, key, status);
  return kFailed;
}

int DeleteValue(const KeyName& key, const std::wstring& name) {
  HKEY handle = nullptr;
  if (LONG status = OpenKey(key, KEY_SET_VALUE, &handle)) {
    return Failed(key, status);
  }
  LONG status = RegDeleteValueW(handle, name.c_str());
  RegCloseKey(handle);
  // The key was opened, so "not found" here can only mean the value. A missing key has already
  // been reported above.
  if (status == ERROR_FILE_NOT_FOUND) {
    return Fail(kName, kFailed, Shown(FullName(key)) + ": no value named \"" + Shown(name) + "\"");
  }
  return status == ERROR_SUCCESS ? kOk : Failed(key, status);
}

int DeleteKey(const KeyName& key, bool recursive) {
  HKEY handle = nullptr;
  if (LONG status = OpenKey(key, KEY_READ, &handle)) {
    return Failed(key, status);
  }
  // Room for the longest key name, 255 characters, and its closing zero.
  wchar_t first[256];
  DWORD length = 256;
  // Only the status matters, not the name: success means there is at least one sub-key,
  // ERROR_NO_MORE_ITEMS that there is none. Any other status ends the command before something is
  // deleted.
  LONG listed = RegEnumKeyExW(handle, 0, first, &length, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  if (listed != ERROR_SUCCESS && listed != ERROR_NO_MORE_ITEMS) return Failed(key, listed);
  LONG status;
  if (listed == ERROR_NO_MORE_ITEMS) {
    // With no sub-keys the plain call is enough, and --recursive makes no difference. The key's
    // values go with it.
    status = RegDeleteKeyW(key.root, key.path.c_str());
  } else if (!recursive) {
    return Fail(kName, kFailed,
                Shown(FullName(key)) +
                    ": the key has sub-keys; --recursive deletes it with everything below it");
  } else {
    // All or nothing, so that a failure part-way leaves the whole tree in place.
    using orvanta::platform::Change;
    orvanta::platform::ChangesFailure failure;
    status = orvanta::platform::ApplyChanges(
        key.root, {Change{Change::Kind::kDeleteTree, key.path, {}, REG_NONE, {}}}, &failure);
    // `undone` tells whether the tree was put back. If not, two messages are printed, first the
    // cause and then the state of the key; if so, the cause alone is reported below.
    if (status != ERROR_SUCCESS && !failure.undone) {
      Failed(key, status);
      return Fail(kName, kFailed,
                  Shown(FullName(key)) + ": part of the key may be deleted: what was deleted " +
                      "could not all be put back");
    }
  }
  return status == ERROR_SUCCESS ? kOk : Failed(key, status);
}

}  // namespace

int RunDelete(const Args& args) {
  KeyName key;
  if (!KeyArgument(kName, args.positional[0], &key)) return kUsage;
  bool recursive = args.Has("--recursive");
  if (args.positional.size() == 2) {
    if (recursive) return Fail(kName, kUsage, "NAME and --recursive exclude each other");
    return DeleteValue(key, orvanta::text::FromUtf8(args.positional[1]));
  }
  if (key.path.empty()) return Fail(kName, kUsage, "a root cannot be deleted");
  return DeleteKey(key, recursive);
}

}  // namespace orvreg
