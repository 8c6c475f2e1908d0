/*
 * Renders a TextRows table two ways: as aligned columns for the terminal and as CSV through the
 * reports writer. Both read exactly as many cells per row as there are titles. A short row is
 * padded with empty cells, and cells past the titles are dropped.
 */
#include "history/catalogue/TableText.h"

#include "reports/engine/Csv.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>

namespace pelmar41 {

std::string ColumnText(const TextRows& table) {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const std::string& title : table.titles) {
        widths.push_back(title.size());
    }
    for (const auto& row : table.rows) {
        auto& shown = cells.emplace_back();
        // Widths are measured on the terminal form of each cell, not the stored text, so the
        // padding matches what is actually printed.
        for (std::size_t c = 0; c < widths.size(); ++c) {
            shown.push_back(c < row.size() ? TerminalUtf8(row[c]) : std::string());
            widths[c] = std::max(widths[c], shown.back().size());
        }
    }
    std::string text;
    const auto line = [&](const std::vector<std::string>& values) {
        for (std::size_t c = 0; c < widths.size(); ++c) {
            text += values[c];
            if (c + 1 < widths.size()) {
                // Pads to the column's width plus two spaces. For example, width 5 and cell "ab"
                // give 5 - 2 + 2 = 5 spaces. The last column gets no trailing padding.
                text.append(widths[c] - values[c].size() + 2, ' ');
            }
        }
        text += '\n';
    };
    line(table.titles);
    for (const auto& row : cells) {
        line(row);
    }
    return text;
}

std::string CsvText(const TextRows& table) {
    review::CsvWriter csv;
    for (const std::string& title : table.titles) {
        csv.FieldUtf8(title);
    }
    csv.EndRow();
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < table.titles.size(); ++c) {
            csv.FieldUtf8(c < row.size() ? row[c] : std::string());
        }
        csv.EndRow();
    }
    return csv.Take();
}

} // namespace pelmar41
