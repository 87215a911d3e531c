// The string table behind the key object's string-id constructors: the library's own entries and
// those of the tables that hosts register.
#include <mutex>
#include <vector>

#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"

namespace {

// The display texts of the device types.
constexpr StringTableEntry kLibraryTable[] = {
    {11750, L"MS"},       {11751, L"LC"},    {11752, L"GC"},  {11753, L"AS"},
    {11754, L"Detector"}, {11755, L"Other"}, {11756, L"All"}, {11757, L"Invalid"},
};

struct Tables {
  std::mutex mutex;
  std::vector<std::pair<const StringTableEntry*, std::size_t>> hosts;
};

Tables& RegisteredTables() {
  static Tables* tables = new Tables;  // lives as long as the process
  return *tables;
}

const wchar_t* Find(const StringTableEntry* entries, std::size_t count, unsigned int id) {
  for (std::size_t i = 0; i < count; ++i) {
    if (entries[i].id == id && entries[i].text != nullptr) return entries[i].text;
  }
  return nullptr;
}

bool FindTableString(unsigned int id, CString& text) {
  // The host's tables come first, as the host application's own strings do.
  {
    Tables& tables = RegisteredTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    for (const auto& table : tables.hosts) {
      if (const wchar_t* found = Find(table.first, table.second, id)) {
        text = found;
        return true;
      }
    }
  }
  if (const wchar_t* found = Find(kLibraryTable, std::size(kLibraryTable), id)) {
    text = found;
    return true;
  }
  return false;
}

}  // namespace

// Memory that runs out registers nothing.
void RegisterStringTable(const StringTableEntry* entries, std::size_t count) {
  orvanta::AtBoundary([&] {
    if (entries == nullptr || count == 0) return;
    Tables& tables = RegisteredTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    for (const auto& table : tables.hosts) {
      if (table.first == entries && table.second == count) return;
    }
    tables.hosts.emplace_back(entries, count);
  });
}

bool LoadTableString(unsigned int id, CString& text) {
  return orvanta::AtBoundary(false, [&] { return FindTableString(id, text); });
}
