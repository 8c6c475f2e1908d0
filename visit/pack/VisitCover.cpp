/*
 * Lays out the visit's cover sheet row by row on a nine-column ReportSheet. BuildBody writes each
 * part, advancing m_row, and remembers which rows hold the headings, the month table, the
 * differences table and the documents list. SetBlockFonts and GridBlocks then style those rows, so
 * they depend on BuildBody having run first on the same form. Text lines are merged across A:I,
 * and fields split into a name in A:C and a value in D:I. MonthTableRows turns the monthly counts
 * into the table's cells, adding a totals column and a totals row.
 */
#include "visit/pack/VisitCover.h"

#include "review/model/ReviewLabels.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/ShownText.h"

namespace pelmar41 {
namespace {

constexpr int kColumns = 9;
constexpr int kFieldNameColumns = 3; // a field's name takes A:C, its value D:I

std::string Last(int row) {
    return CellName(kColumns, row);
}

} // namespace

// totals holds one slot per series plus the grand total, summed in 64 bits. For example, two
// series with months (3,1) and (2,0) give rows 3,1,4 and 2,0,2, and a totals row of 5,1,6. With no
// months there is only the heading and an all-zero totals row.
std::vector<std::vector<std::string>> MonthTableRows(const MonthlyCounts& months) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> heading = {"Month"};
    for (const Event event : review::kMonthSeries) {
        heading.emplace_back(EventName(event));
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
            row.push_back(GroupedNumber(count));
        }
        totals.back() += sum;
        row.push_back(GroupedNumber(sum));
        rows.push_back(std::move(row));
    }
    std::vector<std::string> total = {"Total"};
    for (const std::int64_t count : totals) {
        total.push_back(GroupedNumber(count));
    }
    rows.push_back(std::move(total));
    return rows;
}

// Returns the row it used, then moves to the next one.
int VisitCoverForm::Line(ReportSheet& sheet, std::string_view text) {
    sheet.MergeBlock(CellName(1, m_row), Last(m_row));
    sheet.WriteText(m_row, 1, text);
    return m_row++;
}

// Headings after the title are kept in m_headings, so SetBlockFonts can set them in a larger bold
// font.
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

void VisitCoverForm::FillInField(ReportSheet& sheet, std::string_view name,
                                 std::string_view value) {
    sheet.MergeBlock(CellName(1, m_row), CellName(kFieldNameColumns, m_row));
    sheet.WriteText(m_row, 1, name);
    sheet.MergeBlock(CellName(kFieldNameColumns + 1, m_row), Last(m_row));
    // An empty value gets a fill-in line to write on instead of text.
    if (value.empty()) {
        sheet.FillInLine();
    } else {
        sheet.WriteText(m_row, kFieldNameColumns + 1, value);
    }
    ++m_row;
}

// Kind in A, the record of the previous upload in B:E, of this upload in F:I.
void VisitCoverForm::DifferencesTable(ReportSheet& sheet) {
    constexpr int kPreviousFirst = 2;
    constexpr int kCurrentFirst = 6;
    const auto row = [&](std::string_view kind, std::string_view previous,
                         std::string_view current) {
        sheet.WriteText(m_row, 1, kind);
        sheet.MergeBlock(CellName(kPreviousFirst, m_row), CellName(kCurrentFirst - 1, m_row));
        sheet.WriteText(m_row, kPreviousFirst, previous);
        sheet.MergeBlock(CellName(kCurrentFirst, m_row), Last(m_row));
        sheet.WriteText(m_row, kCurrentFirst, current);
        ++m_row;
    };
    // The column-titles row is kept as m_differencesFirst, so it can be set bold; the kind in
    // column A is not merged.
    m_differencesFirst = m_row;
    row("Difference", "In the previous upload", "In this upload");
    for (const CoverDifference& difference : m_facts.differences) {
        row(difference.kind, difference.previous, difference.current);
    }
    m_differencesLast = m_row - 1;
}

void VisitCoverForm::BuildBody(ReportSheet& sheet, const ReportInput& input) {
    // Resets the row state so a second build starts from row 1 again.
    m_row = 1;
    m_headings.clear();
    m_differencesFirst = m_differencesLast = 0;
    // The title is on row 1, which SetBlockFonts styles as A1:I1 at 16 points.
    m_headings.push_back(Line(sheet, "Service Visit"));
    ++m_row;
    const ClientDetails& client = m_facts.client;
    Field(sheet, "Interlock S/N:", m_facts.serialNo);
    Field(sheet, "Visit:", m_facts.visitTime);
    FillInField(sheet, "Name of driver:", client[ClientField::Driver]);
    FillInField(sheet, "Licence number:", client[ClientField::Licence]);
    FillInField(sheet, "Vehicle registration number:", client[ClientField::Vehicle]);
    FillInField(sheet, "Name of agent:", client[ClientField::Agent]);
    Field(sheet, "Recorded by (login):", m_facts.login);
    if (!m_facts.keyFingerprint.empty()) {
        Field(sheet, "Signed with key:", m_facts.keyFingerprint);
    }
    Field(sheet, "Period covered:", m_facts.period);
    Field(sheet, "Records received:", GroupedNumber(m_facts.recordsReceived));
    // A negative count marks the interlock's first upload, which has no earlier upload to count
    // from.
    if (m_facts.newRecords < 0) {
        Field(sheet, "New records:", "first upload of this interlock");
    } else {
        Field(sheet, "New since the upload of " + m_facts.previousUpload + ":",
              GroupedNumber(m_facts.newRecords));
    }

    Heading(sheet, "Non-compliant events by month");
    // input.data.monthlyCounts is dereferenced, so it must be set.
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
    // A blank row separates the differences table from the comparison lines, and appears only when
    // the table does.
    if (!m_facts.differences.empty()) {
        ++m_row;
        DifferencesTable(sheet);
    }
    if (m_facts.differencesNotListed > 0) {
        Line(sheet, "... and " + GroupedNumber(m_facts.differencesNotListed) +
                        " more records that differ, not listed here: `pelmar41 history compare` "
                        "names every one.");
    }
    Heading(sheet, "Integrity findings of the period");
    for (const std::string& line : m_facts.findings) {
        Line(sheet, line);
    }
    if (!m_facts.laterRecords.empty()) {
        Heading(sheet, "Records dated after the visit (not in the period)");
        for (const std::string& line : m_facts.laterRecords) {
            Line(sheet, line);
        }
    }

    // A pack with a PDF lists its documents on the contents pages instead.
    m_documentsFirst = 0;
    // A pack without listed documents ends here, so its cover has neither a Documents part nor a
    // Declaration.
    if (m_facts.documents.empty()) {
        return;
    }
    Heading(sheet, "Documents");
    m_documentsFirst = m_row;
    Field(sheet, "Page", "Document");
    for (const CoverDocument& document : m_facts.documents) {
        // A first page of 0 shows kNotPaged instead of a number.
        Field(sheet,
              document.firstPage > 0 ? std::to_string(document.firstPage) : std::string(kNotPaged),
              document.title);
    }
    m_documentsLast = m_row - 1;

    Heading(sheet, "Declaration");
    Line(sheet, "I declare that I uploaded the log of this pack from the interlock named above at "
                "this visit, and that the documents that follow were made from it unaltered.");
    ++m_row;
    // Both lines are always left empty, to be signed and dated by hand.
    FillInField(sheet, "Agent's signature:", "");
    FillInField(sheet, "Date:", "");
}

// Sizes: the title 16, later headings 12, the month table's heading row 9, the documents' heading
// row 10, and the differences' heading row 9 (all bold), with differences rows at 8 plain. The
// loop starts at 1 because m_headings[0] is the title, already set.
void VisitCoverForm::SetBlockFonts(ReportSheet& sheet) {
    sheet.SetBlockFont("A1", Last(1), kReportFontName, true, 16);
    for (std::size_t i = 1; i < m_headings.size(); ++i) {
        sheet.SetBlockFont(CellName(1, m_headings[i]), Last(m_headings[i]), kReportFontName, true,
                           12);
    }
    sheet.SetBlockFont(CellName(1, m_tableFirst), Last(m_tableFirst), kReportFontName, true, 9);
    // Rows start at 1, so 0 means the part was not written.
    if (m_documentsFirst > 0) {
        sheet.SetBlockFont(CellName(1, m_documentsFirst), Last(m_documentsFirst), kReportFontName,
                           true, 10);
    }
    if (m_differencesFirst > 0) {
        sheet.SetBlockFont(CellName(1, m_differencesFirst), Last(m_differencesFirst),
                           kReportFontName, true, 9);
        sheet.SetBlockFont(CellName(1, m_differencesFirst + 1), Last(m_differencesLast),
                           kReportFontName, false, 8);
    }
}

void VisitCoverForm::GridBlocks(ReportSheet& sheet) {
    // The month table always gets a grid, since BuildBody always writes it.
    sheet.GridBlock(CellName(1, m_tableFirst), Last(m_tableLast));
    if (m_documentsFirst > 0) {
        sheet.GridBlock(CellName(1, m_documentsFirst), Last(m_documentsLast));
    }
    if (m_differencesFirst > 0) {
        sheet.GridBlock(CellName(1, m_differencesFirst), Last(m_differencesLast));
    }
}

} // namespace pelmar41
