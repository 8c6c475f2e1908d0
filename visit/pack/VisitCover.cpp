#include "visit/pack/VisitCover.h"

#include "review/model/ReviewLabels.h"
#include "upload/protocol/DateText.h"

namespace pelmar41 {
namespace {

constexpr int kColumns = 9;
constexpr int kFieldNameColumns = 3; // a field's name takes A:C, its value D:I

std::string Last(int row) {
    return CellName(kColumns, row);
}

} // namespace

std::vector<std::vector<std::string>> MonthTableRows(const MonthlyCounts& months) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> heading = {"Month"};
    for (const Event event : review::kMonthSeries) {
        heading.emplace_back(LabelOf(event));
    }
    heading.emplace_back("Total");
    rows.push_back(std::move(heading));
    std::vector<std::int64_t> totals(review::kMonthSeries.size() + 1, 0);
    for (const auto& [month, counts] : months) {
        std::vector<std::string> row = {MonthText(month)};
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < review::kMonthSeries.size(); ++i) {
            const std::int32_t count = CountOf(counts, review::kMonthSeries[i]);
            totals[i] += count;
            sum += count;
            row.push_back(std::to_string(count));
        }
        totals.back() += sum;
        row.push_back(std::to_string(sum));
        rows.push_back(std::move(row));
    }
    std::vector<std::string> total = {"Total"};
    for (const std::int64_t count : totals) {
        total.push_back(std::to_string(count));
    }
    rows.push_back(std::move(total));
    return rows;
}

int VisitCoverForm::Line(ReportSheet& sheet, std::string_view text) {
    sheet.MergeBlock(CellName(1, m_row), Last(m_row));
    sheet.WriteText(m_row, 1, text);
    return m_row++;
}

int VisitCoverForm::Heading(ReportSheet& sheet, std::string_view text) {
    ++m_row; // a blank row before each part
    m_headings.push_back(Line(sheet, text));
    return m_headings.back();
}

void VisitCoverForm::Field(ReportSheet& sheet, std::string_view name, std::string_view value) {
    sheet.MergeBlock(CellName(1, m_row), CellName(kFieldNameColumns, m_row));
    sheet.WriteText(m_row, 1, name);
    sheet.MergeBlock(CellName(kFieldNameColumns + 1, m_row), Last(m_row));
    sheet.WriteText(m_row, kFieldNameColumns + 1, value);
    ++m_row;
}

void VisitCoverForm::BuildBody(ReportSheet& sheet, const ReportInput& input) {
    m_row = 1;
    m_headings.clear();
    m_headings.push_back(Line(sheet, "Service Visit"));
    ++m_row;
    Field(sheet, "Interlock S/N:", m_facts.serialNo);
    Field(sheet, "Visit:", m_facts.visitTime);
    Field(sheet, "Agent:", m_facts.login);
    Field(sheet, "Period covered:", m_facts.period);
    Field(sheet, "Records received:", std::to_string(m_facts.recordsReceived));
    Field(sheet, "New since the last visit:",
          m_facts.newRecords < 0 ? std::string("first visit of this interlock")
                                 : std::to_string(m_facts.newRecords));

    Heading(sheet, "Non-compliant events by month");
    const auto rows = MonthTableRows(*input.data.monthlyCounts);
    m_tableFirst = m_row;
    for (const auto& cells : rows) {
        for (std::size_t column = 0; column < cells.size(); ++column) {
            sheet.WriteText(m_row, static_cast<int>(column) + 1, cells[column]);
        }
        ++m_row;
    }
    m_tableLast = m_row - 1;

    Heading(sheet, "Comparison with the last upload");
    for (const std::string& line : m_facts.comparison) {
        Line(sheet, line);
    }
    Heading(sheet, "Integrity findings of the period");
    for (const std::string& line : m_facts.findings) {
        Line(sheet, line);
    }

    // A pack with a PDF lists its documents on the contents pages instead.
    m_documentsFirst = 0;
    if (m_facts.documents.empty()) {
        return;
    }
    Heading(sheet, "Documents");
    m_documentsFirst = m_row;
    Field(sheet, "Page", "Document");
    for (const CoverDocument& document : m_facts.documents) {
        Field(sheet, document.firstPage > 0 ? std::to_string(document.firstPage) : std::string(),
              document.title);
    }
    m_documentsLast = m_row - 1;
}

void VisitCoverForm::SetBlockFonts(ReportSheet& sheet) {
    sheet.SetBlockFont("A1", Last(1), kReportFontName, true, 16);
    for (std::size_t i = 1; i < m_headings.size(); ++i) {
        sheet.SetBlockFont(CellName(1, m_headings[i]), Last(m_headings[i]), kReportFontName, true,
                           12);
    }
    sheet.SetBlockFont(CellName(1, m_tableFirst), Last(m_tableFirst), kReportFontName, true, 9);
    if (m_documentsFirst > 0) {
        sheet.SetBlockFont(CellName(1, m_documentsFirst), Last(m_documentsFirst), kReportFontName,
                           true, 10);
    }
}

void VisitCoverForm::GridBlocks(ReportSheet& sheet) {
    sheet.GridBlock(CellName(1, m_tableFirst), Last(m_tableLast));
    if (m_documentsFirst > 0) {
        sheet.GridBlock(CellName(1, m_documentsFirst), Last(m_documentsLast));
    }
}

} // namespace pelmar41
