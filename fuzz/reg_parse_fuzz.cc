// libFuzzer target: the .reg reader on any bytes, in both modes. It must never crash, hang or
// leak; whatever it accepts, the writer must write so that the reader takes it back unchanged, in
// UTF-16LE, UTF-8 and CP1252 (which lacks most characters); and the lenient mode takes every file
// that the strict one takes, with the same changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tools/orvreg/code_set.h"
#include "tools/orvreg/reg_file.h"

namespace {

using orvanta::platform::Change;

// Writes each value the file set in a section of its own, in UTF-16LE or in `code_set`, and reads
// the result back.
void CheckRoundTrip(const std::vector<orvreg::RegChange>& changes, orvreg::CodeSet* code_set) {
  orvreg::RegWriter writer(code_set);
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
  if (!orvreg::ParseRegFile(writer.Finish(), &again, &error, {.code_set = code_set})) {
    std::abort();
  }
  if (again.size() != 2 * written.size()) std::abort();
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Change& back = again[2 * i + 1].change;
    if (back.path != written[i]->path || back.name != written[i]->name ||
        back.type != written[i]->type || back.data != written[i]->data) {
      std::abort();
    }
  }
}

// Opened once: iconv_open costs more than a run.
orvreg::CodeSet* Cp1252() {
  static orvreg::CodeSet* const code_set = [] {
    auto* opened = new orvreg::CodeSet;
    std::string why;
    if (!opened->Open("CP1252", &why)) std::abort();
    return opened;
  }();
  return code_set;
}

bool SameChanges(const std::vector<orvreg::RegChange>& a, const std::vector<orvreg::RegChange>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Change& x = a[i].change;
    const Change& y = b[i].change;
    if (a[i].line != b[i].line || a[i].root != b[i].root || x.kind != y.kind || x.path != y.path ||
        x.name != y.name || x.type != y.type || x.data != y.data) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<orvreg::RegChange> strict, lenient;
  std::vector<orvreg::RegWarning> warnings;
  orvreg::RegParseError strict_error, lenient_error;
  bool strict_ok = orvreg::ParseRegFile(bytes, &strict, &strict_error);
  bool lenient_ok =
      orvreg::ParseRegFile(bytes, &lenient, &lenient_error, {.lenient = true}, &warnings);
  for (const auto& [ok, changes, error] :
       {std::tie(strict_ok, strict, strict_error), std::tie(lenient_ok, lenient, lenient_error)}) {
    if (ok) {
      orvreg::CodeSet utf8;
      for (orvreg::CodeSet* code_set : {static_cast<orvreg::CodeSet*>(nullptr), &utf8, Cp1252()}) {
        CheckRoundTrip(changes, code_set);
      }
    } else if (error.line == 0 || error.message.empty() || !changes.empty()) {
      std::abort();  // a refusal names its line and what is wrong, and hands out no changes
    }
  }
  for (const orvreg::RegWarning& warning : warnings) {
    if (warning.line == 0 || warning.message.empty()) std::abort();
  }
  // Where the strict mode reads the file, the lenient one skips nothing; where the strict one
  // refuses it for a line that the lenient one skips, the lenient one warns about that line, for
  // the same reason, and then says what it leaves out.
  if (strict_ok && (!lenient_ok || !warnings.empty() || !SameChanges(strict, lenient))) {
    std::abort();
  }
  if (!strict_ok && lenient_ok &&
      (warnings.empty() || warnings.front().line != strict_error.line ||
       !warnings.front().message.starts_with(strict_error.message + "; "))) {
    std::abort();
  }
  return 0;
}
