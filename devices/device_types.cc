// The device types and their display texts, from the library's string table.
#include "orvanta/devices.h"

namespace {

constexpr unsigned int kFirstTypeTextId = 11750;
constexpr unsigned int kInvalidTypeTextId = 11757;

unsigned int TextIdOf(eDeviceTypes type) {
  if (type < eMS || type > eAll) return kInvalidTypeTextId;
  return kFirstTypeTextId + static_cast<unsigned int>(type);
}

}  // namespace

CString& TranslateDeviceTypeToString(eDeviceTypes type, CString& text) {
  text.Empty();
  LoadTableString(TextIdOf(type), text);
  return text;
}

int GetDeviceTypeInfo(CArray<device_type_info, device_type_info&>& types) {
  types.RemoveAll();
  for (int value = eMS; value <= eAll; ++value) {
    device_type_info entry;
    entry.type = static_cast<eDeviceTypes>(value);
    TranslateDeviceTypeToString(entry.type, entry.name);
    types.Add(entry);
  }
  return static_cast<int>(types.GetSize());
}
