// The form shared by the Monthly Summary and the Cumulative Monthly Summary: title block,
// client and interlock particulars with fill-in lines, the agent's signature line and the
// two-line column heading; and the counters that fill one row of counts.
#pragma once

#include "reports/forms/FormTables.h"
#include "upload/protocol/ReportTables.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41::forms {

inline constexpr int kSummaryHeadingRow = 12; // rows 12 and 13 hold the column heading
inline constexpr int kSummaryFirstDataRow = 14;
inline constexpr int kSummaryColumns = 17; // A to Q

std::span<const FormFont> SummaryFonts();

// The merges, the fixed texts (A2: the report's title), the serial number and the column heading.
void BuildSummaryHead(ReportSheet& sheet, std::string_view title, const ReportData& data);

// One text written to a column of the current row.
struct ColumnText {
    int column = 0;
    std::string text;
};

// The per-row counters: a row of counts (one day or one month) gives its cells in writing order
// (G, J, K, L, M, N, O, F, P, H, I) and adds its counts to the running totals. Sums are kept in 64
// bits, so that no total of 32-bit counts overflows.
class SummaryCounters {
public:
    // Writes a row of counts: the label to column A, then the counts (adding them to the totals).
    void WriteRow(ReportSheet& sheet, int row, std::string_view label, const EventCounts& counts);
    // Writes the totals to the row, merges its A:D and writes "Total:\t" to column A.
    void WriteTotals(ReportSheet& sheet, int row) const;

private:
    std::vector<ColumnText> AddRow(const EventCounts& counts);
    // The totals row's cells, in the same order.
    std::vector<ColumnText> TotalsRow() const;

    // Running totals of columns F to O (index 0 is column F).
    std::array<std::int64_t, 10> m_totals{};
};

} // namespace pelmar41::forms
