/*
 * Formats a review model as plain text: a header with the serial number and period, the counted
 * totals by label, the month table with a total row, and the findings. The whole text passes
 * through TerminalText before it is returned. Cells are right aligned by AppendCell, which pads on
 * the left to the column width and never cuts a text.
 */
#include "review/model/ReviewText.h"

#include "upload/protocol/DateText.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>

namespace pelmar41::review {
namespace {

void AppendCell(std::string_view text, std::size_t width, std::string& out) {
    // A text wider than its column gets no padding and is appended whole, so the row grows rather
    // than losing digits.
    out.append(width > text.size() ? width - text.size() : 0, ' ');
    out.append(text);
}

constexpr std::string_view kMonthHeading = "Month";
constexpr std::string_view kTotalHeading = "Total";
constexpr std::string_view kTestsHeading = "Tests";

} // namespace

std::string MonthTableText(const ReviewModel& model) {
    // Columns as wide as their heading (at least 7 characters), right aligned.
    std::array<std::size_t, kMonthSeries.size()> widths{};
    for (std::size_t i = 0; i < kMonthSeries.size(); ++i) {
        // A heading shorter than 7 characters still gets width 7. Each cell is then written 2
        // wider, which leaves a gap between columns.
        widths[i] = std::max<std::size_t>(LabelOf(kMonthSeries[i]).size(), 7);
    }
    std::string text(kMonthHeading);
    // The month column is 7 wide, the length of a "YYYY-MM" row text; the 5-character heading gets
    // 2 spaces.
    text.append(7 - kMonthHeading.size(), ' ');
    for (std::size_t i = 0; i < kMonthSeries.size(); ++i) {
        AppendCell(LabelOf(kMonthSeries[i]), widths[i] + 2, text);
    }
    AppendCell(kTestsHeading, 9, text);
    text.push_back('\n');
    // A default MonthRow starts every sum at zero; it gathers the column totals while the rows are
    // written.
    MonthRow total;
    for (const MonthRow& row : model.months) {
        // The month text is appended unpadded; the 7-wide first column lines up only because it is
        // "YYYY-MM".
        text += row.month;
        for (std::size_t i = 0; i < kMonthSeries.size(); ++i) {
            AppendCell(std::to_string(row.nonCompliant[i]), widths[i] + 2, text);
            total.nonCompliant[i] += row.nonCompliant[i];
        }
        AppendCell(std::to_string(row.tests), 9, text);
        total.tests += row.tests;
        text.push_back('\n');
    }
    text += kTotalHeading;
    text.append(7 - kTotalHeading.size(), ' ');
    for (std::size_t i = 0; i < kMonthSeries.size(); ++i) {
        AppendCell(std::to_string(total.nonCompliant[i]), widths[i] + 2, text);
    }
    AppendCell(std::to_string(total.tests), 9, text);
    text.push_back('\n');
    return text;
}

std::string ReviewText(const ReviewModel& model, const std::string& serialNo) {
    const ReportTables& tables = *model.tables;
    std::string text =
        "Interlock S/N: " + (serialNo.empty() ? std::string("(none)") : serialNo) + "\n";
    text += "Period: ";
    if (model.HasMonths()) {
        // HasMonths tests the tables' months, while firstDay and lastDay come from the counted
        // events the counter saw.
        AppendDate(model.firstDay, text);
        text += " to ";
        AppendDate(model.lastDay, text);
        const std::size_t months = model.months.size();
        // One month gives "(1 month)", three give "(3 months)".
        text += " (" + std::to_string(months) + (months == 1 ? " month)\n" : " months)\n");
    } else {
        text += "no counted event\n";
    }
    text += "Event records: " + std::to_string(tables.recordCount) +
            ", not counted: " + std::to_string(tables.uncountedCount) + "\n\nEvents by type:\n";
    std::size_t width = 0;
    for (const std::string_view label : kEventLabels) {
        width = std::max(width, label.size());
    }
    for (std::size_t i = 0; i < kEventLabels.size(); ++i) {
        text += "  " + std::string(kEventLabels[i]);
        // The label's length plus this field's width is always the longest label's length plus 8,
        // so every count ends on the same column.
        AppendCell(std::to_string(model.totals[i]), width - kEventLabels[i].size() + 8, text);
        text.push_back('\n');
    }
    text += "\nNon-compliant events by month:\n";
    text += MonthTableText(model);
    text += "\nIntegrity findings (" + std::to_string(model.findings.size()) + "):\n";
    text += FindingsText(model.findings);
    // The serial number and the evidence are the log's own bytes.
    return TerminalText(text);
}

} // namespace pelmar41::review
