// The device types and their display texts, from the library's string table.
#include "orvanta/devices.h"
#include "platform/failure_boundary.h"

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
  orvanta::AtBoundary([&] { LoadTableString(TextIdOf(type), text); });  // empty without memory
  return text;
}

int GetDeviceTypeInfo(CArray<device_type_info, device_type_info&>& types) {
  types.RemoveAll();
  // Memory that runs out ends the list; the types appended by then stay, and are counted.
  orvanta::AtBoundary([&] {
    for (int value = eMS; value <= eAll; ++value) {
      device_type_info entry;
      entry.type = static_cast<eDeviceTypes>(value);
      TranslateDeviceTypeToString(entry.type, entry.name);
      types.Add(entry);
    }
  });
  return static_cast<int>(types.GetSize());
}
