// The registry seam's test hooks (platform/store/hooks/testing.h) on Windows. There the seam is
// advapi32 itself, which the library's code calls through the program's import table; at start-up
// the test program puts its own functions into the table's entries for the nine operations, and
// for RegDeleteTreeW, which the seam's changes use to delete a tree. They take an armed fault first
// (TakeFault, shared with Linux, also counts the call), then call advapi32 and keep count of the
// handles that opens and creates return and closes end.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include "platform/store/hooks/testing.h"
#include "platform/testing/import_table_windows.h"

namespace orvanta::store {
namespace {

// advapi32's own functions, taken from the table before the hooks replace them.
struct Originals {
  decltype(&RegOpenKeyExW) open = import_open;
  decltype(&RegCreateKeyExW) create = import_create;
  decltype(&RegCloseKey) close = import_close;
  decltype(&RegQueryValueExW) query = import_query;
  decltype(&RegSetValueExW) set = import_set;
  decltype(&RegEnumKeyExW) enum_key = import_enum_key;
  decltype(&RegEnumValueW) enum_value = import_enum_value;
  decltype(&RegDeleteValueW) delete_value = import_delete_value;
  decltype(&RegDeleteKeyW) delete_key = import_delete_key;
  decltype(&RegDeleteTreeW) delete_tree = import_delete_tree;
};

Originals& Advapi32() {
  static Originals originals;
  return originals;
}

// The handles open now. A fixed table, so that keeping count allocates nothing: the tests that
// refuse allocations must see only the library's own.
struct OpenHandles {
  std::mutex mutex;
  HKEY handles[4096] = {};
  std::size_t count = 0;
};

OpenHandles& Handles() {
  static OpenHandles handles;
  return handles;
}

LSTATUS Opened(LSTATUS status, PHKEY result) {
  if (status == ERROR_SUCCESS && result != nullptr) {
    OpenHandles& open = Handles();
    std::lock_guard<std::mutex> lock(open.mutex);
    if (open.count == std::size(open.handles)) std::abort();
    open.handles[open.count++] = *result;
  }
  return status;
}

void Closed(HKEY key) {
  OpenHandles& open = Handles();
  std::lock_guard<std::mutex> lock(open.mutex);
  HKEY* end = open.handles + open.count;
  HKEY* found = std::find(open.handles, end, key);
  if (found == end) return;
  *found = *(end - 1);
  --open.count;
}

LSTATUS WINAPI OpenKey(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  if (LONG fault = TakeFault(Operation::kOpenKey)) return fault;
  return Opened(Advapi32().open(key, sub_key, options, desired, result), result);
}

LSTATUS WINAPI CreateKey(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name,
                         DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES security,
                         PHKEY result, LPDWORD disposition) {
  if (LONG fault = TakeFault(Operation::kCreateKey)) return fault;
  return Opened(Advapi32().create(key, sub_key, reserved, class_name, options, desired, security,
                                  result, disposition),
                result);
}

LSTATUS WINAPI CloseKey(HKEY key) {
  if (LONG fault = TakeFault(Operation::kCloseKey)) return fault;
  LSTATUS status = Advapi32().close(key);
  if (status == ERROR_SUCCESS) Closed(key);
  return status;
}

LSTATUS WINAPI QueryValue(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                          LPDWORD size) {
  if (LONG fault = TakeFault(Operation::kQueryValue)) return fault;
  return Advapi32().query(key, name, reserved, type, data, size);
}

LSTATUS WINAPI SetValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                        DWORD size) {
  if (LONG fault = TakeFault(Operation::kSetValue)) return fault;
  return Advapi32().set(key, name, reserved, type, data, size);
}

LSTATUS WINAPI EnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved,
                       LPWSTR class_name, LPDWORD class_length, PFILETIME last_write) {
  if (LONG fault = TakeFault(Operation::kEnumKey)) return fault;
  return Advapi32().enum_key(key, index, name, name_length, reserved, class_name, class_length,
                             last_write);
}

LSTATUS WINAPI EnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved,
                         LPDWORD type, LPBYTE data, LPDWORD size) {
  if (LONG fault = TakeFault(Operation::kEnumValue)) return fault;
  return Advapi32().enum_value(key, index, name, name_length, reserved, type, data, size);
}

LSTATUS WINAPI DeleteValue(HKEY key, LPCWSTR name) {
  if (LONG fault = TakeFault(Operation::kDeleteValue)) return fault;
  return Advapi32().delete_value(key, name);
}

LSTATUS WINAPI DeleteKey(HKEY key, LPCWSTR sub_key) {
  if (LONG fault = TakeFault(Operation::kDeleteKey)) return fault;
  return Advapi32().delete_key(key, sub_key);
}

// A tree's deletion fails as a key's does.
LSTATUS WINAPI DeleteTree(HKEY key, LPCWSTR sub_key) {
  if (LONG fault = TakeFault(Operation::kDeleteKey)) return fault;
  return Advapi32().delete_tree(key, sub_key);
}

// The hooks are the test program's ground: without them its fault cases would test nothing.
template <typename Function>
void Replace(Function& entry, Function hook) {
  if (!orvanta::platform::testing::ReplaceImport(entry, hook)) std::abort();
}

struct Installer {
  Installer() {
    Advapi32();
    Replace(import_open, &OpenKey);
    Replace(import_create, &CreateKey);
    Replace(import_close, &CloseKey);
    Replace(import_query, &QueryValue);
    Replace(import_set, &SetValue);
    Replace(import_enum_key, &EnumKey);
    Replace(import_enum_value, &EnumValue);
    Replace(import_delete_value, &DeleteValue);
    Replace(import_delete_key, &DeleteKey);
    Replace(import_delete_tree, &DeleteTree);
  }
};

const Installer installed;

}  // namespace

namespace testing {

std::size_t OpenHandleCount() {
  std::lock_guard<std::mutex> lock(Handles().mutex);
  return Handles().count;
}

}  // namespace testing
}  // namespace orvanta::store
