/*
 * Reads and writes the tests' files in binary mode, so that line ends and UTF-16 bytes can be
 * compared exactly with the tool's.
 */
#include "tests/tools/orvreg_run.h"

#include <fstream>
#include <sstream>

#include "platform/text/utf16.h"
#include "platform/text/utf8.h"

namespace orvanta::testing {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened adds nothing here, so the caller gets an empty string, as for an
  // empty file.
  bytes << file.rdbuf();
  return bytes.str();
}

std::string Utf16File(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  orvanta::text::AppendUtf16LeBytes(orvanta::text::ToUtf16(orvanta::text::FromUtf8(utf8)), bytes);
  return bytes;
}

std::string OrvregTest::Snapshot() {
  return Orvreg("query HKLM --recursive").out + Orvreg("query HKCU --recursive").out;
}

}  // namespace orvanta::testing
