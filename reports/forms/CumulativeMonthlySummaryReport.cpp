// The Cumulative Monthly Summary report: one row per month of the upload, the totals directly
// below the last month.
#include "reports/forms/ReportForms.h"
#include "reports/forms/SummaryForm.h"
#include "upload/protocol/DateText.h"

namespace pelmar41 {

void CumulativeMonthlySummaryForm::BuildBody(ReportSheet& sheet, const ReportInput& input) {
    forms::BuildSummaryHead(sheet, "Cumulative Monthly Summary Report\t", input.data);
    m_monthCount = 0;
    forms::SummaryCounters counters;
    if (input.data.monthlyCounts != nullptr) {
        for (const auto& [month, counts] : *input.data.monthlyCounts) {
            counters.WriteRow(sheet, forms::kSummaryFirstDataRow + m_monthCount, MonthText(month),
                              counts);
            ++m_monthCount;
        }
    }
    counters.WriteTotals(sheet, forms::kSummaryFirstDataRow + m_monthCount);
}

void CumulativeMonthlySummaryForm::SetBlockFonts(ReportSheet& sheet) {
    forms::SetFonts(sheet, forms::SummaryFonts());
}

// The heading's two rows, the month rows and the totals.
void CumulativeMonthlySummaryForm::GridBlocks(ReportSheet& sheet) {
    sheet.GridFromAnchor("A12", "Q12", m_monthCount + 3, forms::kSummaryColumns);
}

} // namespace pelmar41
