/*
 * Prints a table in two passes: the widest cell of each column is measured first, then the header
 * and the rows are padded to those widths.
 */
#include "tools/orvreg/table.h"

#include <algorithm>
#include <cstdio>

#include "tools/orvreg/printable.h"

namespace orvreg {
namespace {

// Characters, not bytes, so that non-ASCII cells line up.
std::size_t Width(const std::string& utf8) {
  // UTF-8 continuation bytes look like 10xxxxxx; leaving them out counts é (C3 A9) as 1.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void PrintRow(const Row& row, const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    line += row[i];
    // The subtraction is unsigned, so `widths[i]` must be at least this cell's width.
    if (i + 1 < row.size()) line += std::string(widths[i] - Width(row[i]) + 2, ' ');
  }
  std::printf("%s\n", line.c_str());
}

}  // namespace

void PrintTable(const Row& header, const std::vector<Row>& raw_rows) {
  std::vector<Row> rows = raw_rows;
  for (Row& row : rows) {
    // Done before measuring, since the text printed is the one that must fit.
    for (std::string& cell : row) cell = Printable(cell);
  }
  std::vector<std::size_t> widths(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) widths[i] = Width(header[i]);
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], Width(row[i]));
    }
  }
  PrintRow(header, widths);
  for (const Row& row : rows) PrintRow(row, widths);
}

}  // namespace orvreg
