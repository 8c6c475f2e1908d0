/*
 * Builds the head of the two summary forms from constant tables: merges, fixed texts, client
 * cells, the two-row column heading and fonts. Then SummaryCounters fills each row of counts and
 * keeps running totals for the totals row. BuildSummaryHead writes the texts first, then the
 * serial number into K7, then the client details, then the headings. Counts are held in a ten-slot
 * array indexed from column F and turned into cells in one fixed writing order.
 */
#include "reports/forms/SummaryForm.h"

#include "upload/protocol/EventCodes.h"

#include <algorithm>

namespace pelmar41::forms {
namespace {

// The entries marked true stand for the fill-in areas beside the labels. K7:N7 is among them and
// receives the serial number.
constexpr std::array kMerges = {
    FormMerge{"A1", "E1"},         FormMerge{"A2", "E2"},       FormMerge{"A3", "E3"},
    FormMerge{"I1", "Q2"},         FormMerge{"A5", "B5"},       FormMerge{"C5", "G5", true},
    FormMerge{"H5", "I5"},         FormMerge{"J5", "N5", true}, FormMerge{"A6", "B6"},
    FormMerge{"C6", "G6", true},   FormMerge{"H6", "J6"},       FormMerge{"K6", "N6", true},
    FormMerge{"A7", "B7"},         FormMerge{"C7", "G7"},       FormMerge{"H7", "J7"},
    FormMerge{"K7", "N7", true},   FormMerge{"A8", "B8"},       FormMerge{"C8", "G8", true},
    FormMerge{"H8", "K8"},         FormMerge{"L8", "N8", true}, FormMerge{"A9", "B9"},
    FormMerge{"C9", "N9", true},   FormMerge{"A10", "C10"},     FormMerge{"D10", "E10"},
    FormMerge{"F10", "I10", true}, FormMerge{"J10", "K10"},     FormMerge{"L10", "N10", true},
    FormMerge{"P10", "Q10", true}, FormMerge{"A12", "A13"},     FormMerge{"B12", "B13"},
    FormMerge{"C12", "C13"},       FormMerge{"N12", "N13"},
};

// Everything after the title in A2, in writing order.
constexpr std::array kParticulars = {
    FormText{"A3", kClientInformation},
    FormText{"A5", "Name of driver"},
    FormText{"C5", " "},
    FormText{"H5", "Telephone"},
    FormText{"J5", " "},
    FormText{"A6", "License No"},
    FormText{"C6", " "},
    FormText{"H6", "Vehicle Reg. No"},
    FormText{"K6", " "},
    FormText{"A7", "Health care concession "},
    FormText{"C7", "      Yes\u25A1   No\u25A1"},
    FormText{"H7", "Interlock ID S/N:"},
    FormText{"K7", " "},
    FormText{"A8", "Date Interlock fitted"},
    FormText{"C8", "   "},
    FormText{"H8", "Date interlock removed"},
    FormText{"L8", " "},
    FormText{"A9", "Driver\u2019s Address"},
    FormText{"C9", "   "},
    FormText{"A10", "Interlock Log Data Summary "},
    FormText{"D10", " Name of agent:"},
    FormText{"F10", " "},
    FormText{"J10", "Signature"},
    FormText{"L10", " "},
    FormText{"O10", "Date"},
    FormText{"P10", " "},
};

// The client's details go into the fill-in lines beside their labels.
constexpr std::array kClientCells = {
    ClientCell{"C5", ClientField::Driver},  ClientCell{"C6", ClientField::Licence},
    ClientCell{"K6", ClientField::Vehicle}, ClientCell{"C8", ClientField::Fitted},
    ClientCell{"C9", ClientField::Address}, ClientCell{"F10", ClientField::Agent},
};

// Row 12 left to right, then row 13 left to right; the merged pairs have no text on row 13.
constexpr std::array kHeadings = {
    FormText{"A12", "Date"},     FormText{"B12", "Service"}, FormText{"C12", "Distrance travelled"},
    FormText{"D12", "Odometer"}, FormText{"E12", "Period"},  FormText{"F12", "Test"},
    FormText{"G12", "Test"},     FormText{"H12", "Test"},    FormText{"I12", "Retest"},
    FormText{"J12", "Retest"},   FormText{"K12", "Retest"},  FormText{"L12", "Power"},
    FormText{"M12", "Handset"},  FormText{"N12", "Bypass"},  FormText{"O12", "Permanent"},
    FormText{"P12", "Engine"},   FormText{"Q12", "Product"}, FormText{"D13", "(km)"},
    FormText{"E13", "(days)"},   FormText{"F13", "Pass"},    FormText{"G13", "Fail"},
    FormText{"H13", "Total"},    FormText{"I13", "Pass"},    FormText{"J13", "Fail"},
    FormText{"K13", "Refusal"},  FormText{"L13", "Remove"},  FormText{"M13", "Remove"},
    FormText{"O13", "Lockout"},  FormText{"P13", "start"},   FormText{"Q13", "Errors"},
};

// The particulars (A5:N9) keep the used area's weight.
constexpr std::array kFonts = {
    FormFont{"A1", "E3", true, 16},
    FormFont{"I1", "Q3", true, 12},
    FormFont{"A5", "N9", false, 12},
    FormFont{"A10", "Q10", true, 12},
};

// Column numbers of the counts.
constexpr int kPassTestColumn = 6;     // F
// H holds a computed value, the number of tests taken, rather than the count of a single event.
constexpr int kTestTotalColumn = 8;    // H
// P has no slot of its own in the ten-slot array. RowCells fills it from F's value.
constexpr int kEngineStartColumn = 16; // P, repeats F

// The counts written straight from the table, in writing order; "Pass retest" comes last,
// after the test total.
struct CountedColumn {
    Event event;
    int column;
};
// PassTest is placed last, so F is written after the columns G and J to O.
constexpr std::array kCountedBeforeTotal = {
    CountedColumn{Event::TestFail, 7},       CountedColumn{Event::RetestFail, 10},
    CountedColumn{Event::RefusalRetest, 11}, CountedColumn{Event::NoPower, 12},
    CountedColumn{Event::RemoveHandset, 13}, CountedColumn{Event::Bypass, 14},
    CountedColumn{Event::Lockout, 15},       CountedColumn{Event::PassTest, kPassTestColumn},
};
constexpr CountedColumn kPassRetest{Event::PassRetest, 9};

// Maps a column number to its slot in the count arrays: F (6) goes to 0, H (8) to 2, and O (15) to
// 9. Only columns 6 to 15 are valid.
std::size_t TotalIndex(int column) {
    return static_cast<std::size_t>(column - kPassTestColumn);
}

// The cells of one row from its values by column (index 0 is column F), in writing order.
std::vector<ColumnText> RowCells(const std::array<std::int64_t, 10>& values) {
    std::vector<ColumnText> cells;
    cells.reserve(11);
    for (const auto& counted : kCountedBeforeTotal) {
        cells.push_back({counted.column, std::to_string(values[TotalIndex(counted.column)])});
    }
    // P takes the same value as F, so a row with 3 passed tests writes 3 to both cells.
    cells.push_back({kEngineStartColumn, std::to_string(values[TotalIndex(kPassTestColumn)])});
    cells.push_back({kTestTotalColumn, std::to_string(values[TotalIndex(kTestTotalColumn)])});
    cells.push_back({kPassRetest.column, std::to_string(values[TotalIndex(kPassRetest.column)])});
    return cells;
}

} // namespace

std::span<const FormMerge> SummaryMerges() {
    return kMerges;
}

// Returns the same title block and particulars that BuildSummaryHead writes, as one list, without
// the serial number, client details or headings.
std::vector<FormText> SummaryTexts(std::string_view title) {
    std::vector<FormText> texts{{"A1", kProgramTitle}, {"I1", kProviderLines}, {"A2", title}};
    texts.insert(texts.end(), kParticulars.begin(), kParticulars.end());
    return texts;
}

std::span<const FormText> SummaryHeadings() {
    return kHeadings;
}
std::span<const FormFont> SummaryFonts() {
    return kFonts;
}

std::vector<ColumnText> SummaryCounters::AddRow(const EventCounts& counts) {
    // Starts at zero, so each row counts only its own events before they are added to the totals.
    std::array<std::int64_t, 10> row{};
    for (const auto& counted : kCountedBeforeTotal) {
        row[TotalIndex(counted.column)] = CountOf(counts, counted.event);
    }
    row[TotalIndex(kPassRetest.column)] = CountOf(counts, kPassRetest.event);
    // The tests total: the events that are tests taken (a refused retest is not).
    std::int64_t testTotal = 0;
    // Sums over every event code that is flagged as a test taken, not only over the columns shown
    // on the form.
    for (const EventCode& event : kEventCodes) {
        if (event.testTaken) {
            testTotal += CountOf(counts, event.event);
        }
    }
    row[TotalIndex(kTestTotalColumn)] = testTotal;
    // Adds each slot of this row to the running totals. For example, two rows with 3 and 2 passed
    // tests leave 5 in slot 0, and that value is written to both F and P of the totals row.
    std::transform(m_totals.begin(), m_totals.end(), row.begin(), m_totals.begin(),
                   [](std::int64_t total, std::int64_t value) { return total + value; });
    return RowCells(row);
}

std::vector<ColumnText> SummaryCounters::TotalsRow() const {
    return RowCells(m_totals);
}

void SummaryCounters::WriteRow(ReportSheet& sheet, int row, std::string_view label,
                               const EventCounts& counts) {
    sheet.WriteText(row, 1, label);
    for (const ColumnText& cell : AddRow(counts)) {
        sheet.WriteText(row, cell.column, cell.text);
    }
}

void SummaryCounters::WriteTotals(ReportSheet& sheet, int row) const {
    for (const ColumnText& cell : TotalsRow()) {
        sheet.WriteText(row, cell.column, cell.text);
    }
    // Column A is the merged block's top-left cell, so the label written next sits in the block
    // that spans A to D.
    sheet.MergeBlock(CellName(1, row), CellName(4, row));
    sheet.WriteText(row, 1, "Total:\t");
}

// Called once per sheet before the data rows, which start at kSummaryFirstDataRow below the two
// heading rows.
void BuildSummaryHead(ReportSheet& sheet, std::string_view title, const ReportData& data) {
    MergeBlocks(sheet, kMerges);
    const std::array<FormText, 3> titles = {FormText{"A1", kProgramTitle},
                                            FormText{"I1", kProviderLines}, FormText{"A2", title}};
    WriteTexts(sheet, titles);
    WriteTexts(sheet, kParticulars);
    WriteSerialNumber(sheet, "K7", data);
    // Runs after the particulars, so any client detail it writes replaces the blank placeholder
    // those texts put in the same cell.
    WriteClientDetails(sheet, kClientCells, data);
    WriteTexts(sheet, kHeadings);
}

} // namespace pelmar41::forms
