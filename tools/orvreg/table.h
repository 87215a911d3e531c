// Columns laid out for reading: each as wide as its widest cell.
#ifndef ORVANTA_TOOLS_ORVREG_TABLE_H_
#define ORVANTA_TOOLS_ORVREG_TABLE_H_

#include <string>
#include <vector>

namespace orvreg {

using Row = std::vector<std::string>;  // UTF-8 cells

// Prints the header, then the rows, columns two spaces apart; the last column is not padded.
void PrintTable(const Row& header, const std::vector<Row>& rows);

}  // namespace orvreg

#endif  // ORVANTA_TOOLS_ORVREG_TABLE_H_
