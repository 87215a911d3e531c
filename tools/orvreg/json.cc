/*
 * Builds JSON text piece by piece, without a document tree. Value data is first formatted by
 * FormatData and then wrapped in the JSON shape of its type, with JsonString doing the quoting.
 */
#include "tools/orvreg/json.h"

#include <cstdio>

#include "platform/text/utf8.h"
#include "tools/orvreg/value_format.h"

namespace orvreg {

std::string JsonString(std::wstring_view text) { return JsonString(orvanta::text::ToUtf8(text)); }

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      // Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole.
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonData(DWORD type, const std::vector<BYTE>& data) {
  // The display form already says how data of each type reads; JSON only adds the shape.
  std::vector<std::string> lines = FormatData(type, data);
  if (type == REG_MULTI_SZ) {
    std::string out = "[";
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + JsonString(lines[i]);
    return out + "]";
  }
  // The display form is hexadecimal and JSON has only decimal numbers: hex 10 becomes 16.
  // std::stoul throws on text that is no number, so malformed data must not come this far.
  if (type == REG_DWORD) return std::to_string(std::stoul(lines[0], nullptr, 16));
  return JsonString(lines.empty() ? std::string() : lines[0]);
}

std::string JsonDataFields(DWORD type, const std::vector<BYTE>& data) {
  std::string problem = DataProblem(type, data);
  if (problem.empty()) return "\"data\": " + JsonData(type, data);
  return "\"malformed\": " + JsonString(problem) +
         ", \"bytes\": " + JsonString(FormatData(REG_BINARY, data)[0]);
}

}  // namespace orvreg
