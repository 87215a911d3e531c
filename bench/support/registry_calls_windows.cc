/*
 * Points seven import table entries at counting wrappers, runs the body once, puts the entries
 * back and turns the counts into a text. One static table joins the steps: each wrapper finds its
 * row by a compile-time index, adds one to its count and forwards to the pointer saved there.
 */
#include <windows.h>

#include <array>
#include <cstddef>

#include "bench/support/registry_calls.h"
#include "platform/testing/import_table_windows.h"

namespace orvanta::bench {
namespace {

using AnyFunction = void (*)();

struct Counted {
  const char* name;
  AnyFunction* entry;
  AnyFunction counting;
  AnyFunction original = nullptr;
  long calls = 0;
};

template <typename Function>
AnyFunction* EntryOf(Function& entry) {
  return reinterpret_cast<AnyFunction*>(&entry);
}

std::array<Counted, 7>& Table();

// Counts the call of the function in row kIndex of the table, then makes it.
template <std::size_t kIndex, typename Result, typename... Args>
Result WINAPI Counting(Args... args) {
  Counted& row = Table()[kIndex];
  ++row.calls;
  return reinterpret_cast<Result (*)(Args...)>(row.original)(args...);
}

// The parameter is unnamed because only its type matters: Result and Args are deduced from it, so
// the wrapper takes the same arguments as the function it replaces.
template <std::size_t kIndex, typename Result, typename... Args>
AnyFunction CountingFor(Result (*)(Args...)) {
  return reinterpret_cast<AnyFunction>(&Counting<kIndex, Result, Args...>);
}

std::array<Counted, 7>& Table() {
  // The index given to CountingFor must equal the row's position, or a wrapper would count and
  // forward for another row's function.
  static std::array<Counted, 7> table = {{
      {"RegOpenKeyExW", EntryOf(import_open), CountingFor<0>(import_open)},
      {"RegCreateKeyExW", EntryOf(import_create), CountingFor<1>(import_create)},
      {"RegCloseKey", EntryOf(import_close), CountingFor<2>(import_close)},
      {"RegQueryValueExW", EntryOf(import_query), CountingFor<3>(import_query)},
      {"RegSetValueExW", EntryOf(import_set), CountingFor<4>(import_set)},
      {"RegEnumKeyExW", EntryOf(import_enum_key), CountingFor<5>(import_enum_key)},
      {"RegEnumValueW", EntryOf(import_enum_value), CountingFor<6>(import_enum_value)},
  }};
  return table;
}

}  // namespace

std::string CountRegistryCalls(const std::function<bool()>& body) {
  bool hooked = true;
  for (Counted& row : Table()) {
    row.calls = 0;
    // Saved before the entry is replaced; saved afterwards, it would be the wrapper itself, which
    // would then call itself without end.
    row.original = *row.entry;
    // The replacement stands left of &&, so it is tried for every row even after one has failed.
    hooked = platform::testing::ReplaceImport(*row.entry, row.counting) && hooked;
  }
  bool ok = hooked && body();
  for (Counted& row : Table()) platform::testing::ReplaceImport(*row.entry, row.original);
  if (!hooked) return "not counted (the import table could not be changed)";
  if (!ok) return "not counted (the call failed)";
  long total = 0;
  std::string parts;
  for (const Counted& row : Table()) {
    // Functions that were not called are left out: two opens and two closes give "4 calls:
    // RegOpenKeyExW 2, RegCloseKey 2".
    if (row.calls == 0) continue;
    total += row.calls;
    parts += std::string(parts.empty() ? "" : ", ") + row.name + " " + std::to_string(row.calls);
  }
  return std::to_string(total) + " calls: " + parts;
}

}  // namespace orvanta::bench
