// A table of texts (a title row, then rows of cells) as the terminal shows it, in columns, and as
// CSV; the one form of every list the history prints, writes or exports.
#pragma once

#include <string>
#include <vector>

namespace pelmar41 {

struct TextRows {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows; // each as long as titles
};

// Columns two spaces apart, each as wide as its widest cell; cells are shown by the terminal rule
// (what the catalogue holds may carry escapes).
[[nodiscard]] std::string ColumnText(const TextRows& table);
// RFC 4180 CSV, a formula-like cell defused (reports/engine's writer).
[[nodiscard]] std::string CsvText(const TextRows& table);

} // namespace pelmar41
