// The Monthly Summary report: one row per day of the chosen month, one empty row, the totals.
#include "reports/forms/ReportForms.h"
#include "reports/forms/SummaryForm.h"
#include "upload/protocol/DateText.h"

namespace pelmar41 {

void MonthlySummaryForm::BuildBody(ReportSheet& sheet, const ReportInput& input) {
    forms::BuildSummaryHead(sheet, "Monthly Summary Reports\t\t", input.data);
    // A month the detail table lacks shows no day rows.
    m_dayCount = 0;
    forms::SummaryCounters counters;
    if (input.data.monthDetail != nullptr && input.month) {
        const auto month = input.data.monthDetail->find(*input.month);
        if (month != input.data.monthDetail->end()) {
            for (const auto& [day, counts] : month->second) {
                counters.WriteRow(sheet, forms::kSummaryFirstDataRow + m_dayCount, DateText(day),
                                  counts);
                ++m_dayCount;
            }
        }
    }
    // One empty row stands between the last day and the totals, also when there is no day.
    counters.WriteTotals(sheet, forms::kSummaryFirstDataRow + m_dayCount + 1);
}

void MonthlySummaryForm::SetBlockFonts(ReportSheet& sheet) {
    forms::SetFonts(sheet, forms::SummaryFonts());
}

// The heading's two rows, the day rows, the empty row and the totals.
void MonthlySummaryForm::GridBlocks(ReportSheet& sheet) {
    sheet.GridFromAnchor("A12", "Q12", m_dayCount + 4, forms::kSummaryColumns);
}

} // namespace pelmar41
