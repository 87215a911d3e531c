// Windows test programs and benchmarks put functions of their own in front of advapi32's registry
// operations: the library calls them through the program's import table, whose entries these are
// (by the names the linker gives them). Not part of the library.
#ifndef ORVANTA_PLATFORM_TESTING_IMPORT_TABLE_WINDOWS_H_
#define ORVANTA_PLATFORM_TESTING_IMPORT_TABLE_WINDOWS_H_

#include <windows.h>

extern "C" {
extern decltype(&RegOpenKeyExW) import_open asm("__imp_RegOpenKeyExW");
extern decltype(&RegCreateKeyExW) import_create asm("__imp_RegCreateKeyExW");
extern decltype(&RegCloseKey) import_close asm("__imp_RegCloseKey");
extern decltype(&RegQueryValueExW) import_query asm("__imp_RegQueryValueExW");
extern decltype(&RegSetValueExW) import_set asm("__imp_RegSetValueExW");
extern decltype(&RegEnumKeyExW) import_enum_key asm("__imp_RegEnumKeyExW");
extern decltype(&RegEnumValueW) import_enum_value asm("__imp_RegEnumValueW");
extern decltype(&RegDeleteValueW) import_delete_value asm("__imp_RegDeleteValueW");
extern decltype(&RegDeleteKeyW) import_delete_key asm("__imp_RegDeleteKeyW");
extern decltype(&RegDeleteTreeW) import_delete_tree asm("__imp_RegDeleteTreeW");
}

namespace orvanta::platform::testing {

// Writes `with` into the import table entry `entry`, which the loader may have left read-only;
// false when the entry cannot be made writable.
template <typename Function>
bool ReplaceImport(Function& entry, Function with) {
  DWORD protection = 0;
  if (!VirtualProtect(&entry, sizeof entry, PAGE_READWRITE, &protection)) return false;
  entry = with;
  VirtualProtect(&entry, sizeof entry, protection, &protection);
  return true;
}

}  // namespace orvanta::platform::testing

#endif  // ORVANTA_PLATFORM_TESTING_IMPORT_TABLE_WINDOWS_H_
