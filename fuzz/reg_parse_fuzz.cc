// libFuzzer target: the .reg reader on any bytes. It must never crash, hang or leak; and whatever
// it accepts, the writer must write so that the reader takes it back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/orvreg/reg_file.h"

namespace {

using orvanta::store::Change;

// Writes each value the file set in a section of its own and reads the result back.
void CheckRoundTrip(const std::vector<orvreg::RegChange>& changes) {
  orvreg::RegWriter writer;
  std::vector<const Change*> written;
  std::string why;
  for (const orvreg::RegChange& c : changes) {
    if (c.change.kind != Change::Kind::kSetValue) continue;
    std::wstring key = c.root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
    if (!c.change.path.empty()) key += L"\\" + c.change.path;
    if (!writer.AddKey(key, {{c.change.name, c.change.type, c.change.data}}, &why)) continue;
    written.push_back(&c.change);
  }
  std::vector<orvreg::RegChange> again;
  orvreg::RegParseError error;
  if (!orvreg::ParseRegFile(writer.Finish(), &again, &error)) std::abort();
  if (again.size() != 2 * written.size()) std::abort();
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Change& back = again[2 * i + 1].change;
    if (back.path != written[i]->path || back.name != written[i]->name ||
        back.type != written[i]->type || back.data != written[i]->data) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<orvreg::RegChange> changes;
  orvreg::RegParseError error;
  if (orvreg::ParseRegFile(bytes, &changes, &error)) {
    CheckRoundTrip(changes);
  } else if (error.line == 0 || error.message.empty() || !changes.empty()) {
    std::abort();  // a refusal names its line and what is wrong, and hands out no changes
  }
  return 0;
}
