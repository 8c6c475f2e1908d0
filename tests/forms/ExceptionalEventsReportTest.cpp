// The Exceptional Interlock Events report, built from small tables and read back from its .xlsx.
#include "tests/forms/FormsTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pelmar41::test {
namespace {

ReportTables OneMonth() {
    ReportTables tables;
    tables.monthlyCounts[Month("2025-03")] = Counts();
    return tables;
}

TEST(ExceptionalEventsReport, WithoutEventsShowsTheTitleBlockAndHeadingsOnly) {
    const auto built = BuildAndReadBack(ReportKind::Exceptional, OneMonth());
    const DumpedSheet& sheet = built->Sheet();
    EXPECT_EQ(sheet.name, "Exceptional Interlock Events");
    ExpectTextsExactly(sheet, ExceptionalTexts());
    // The serial-number field is the one line to write on.
    ExpectBlocks(sheet, {{"A1:E1"}, {"A2:E2"}, {"A3:E3"}, {"G1:J3"}, {"A5:B5"}, {"C5:G5", true}});

    // The used area A1:J6 is bold 9; then the title fonts.
    ExpectUsedAreaFormat(sheet, "A1:J6");
    ExpectFont(sheet, "A1:E3", true, 16);
    ExpectFont(sheet, "G1:J3", true, 12);
    ExpectFont(sheet, "A5:B5", true, 12);
    ExpectFont(sheet, "C5:G5", true, 12);
    ExpectFont(sheet, "A6:J6", true, 9);
    ExpectFont(sheet, "F1:F3", true, 9);
    for (const std::string& cell : CellsOf("C5:G5")) {
        EXPECT_EQ(sheet.Cell(cell)->bottom, "thin") << cell;
    }
    EXPECT_EQ(sheet.Cell("A5")->bottom, "");
    // No grid on this report.
    for (const auto& [name, cell] : sheet.cells) {
        EXPECT_FALSE(cell.Boxed()) << name;
    }
}

TEST(ExceptionalEventsReport, EventsFollowFromRowEightInTableOrder) {
    ReportTables tables = OneMonth();
    const std::string longData(300, 'x');
    tables.exceptionalEvents = {
        Row("2025-03-01", "08:15:02", "Test fail", "0.023mg/L +23.5C"),
        Row("2025-03-02", "23:59:59", "Nopower", "0.000% -01.0F"),
        Row("2025-03-04", "10:00:00", "Bypass", longData),
    };
    const auto built = BuildAndReadBack(ReportKind::Exceptional, tables);
    const DumpedSheet& sheet = built->Sheet();

    std::vector<Expected> expected = ExceptionalTexts();
    const std::vector<Expected> rows = {
        {"A8", "2025-03-01"},  {"B8", "08:15:02"},  {"C8", "Test fail"}, {"D8", "0.023mg/L +23.5C"},
        {"A9", "2025-03-02"},  {"B9", "23:59:59"},  {"C9", "Nopower"},   {"D9", "0.000% -01.0F"},
        {"A10", "2025-03-04"}, {"B10", "10:00:00"}, {"C10", "Bypass"},   {"D10", longData},
    };
    expected.insert(expected.end(), rows.begin(), rows.end());
    ExpectTextsExactly(sheet, expected); // row 7 stays empty, the long text is whole
    ExpectUsedAreaFormat(sheet, "A8:D10");
    ExpectFont(sheet, "A7:D10", true, 9);
}

// More exceptional events than a sheet has rows (an upload takes up to 2,000,000 records): the
// report says so in plain words, with the count, before it writes a row, and is not shown.
TEST(ExceptionalEventsReport, MoreEventsThanASheetHoldsAreRefusedWithTheirCount) {
    const std::size_t fit = kMaxSheetRows - 7; // from row 8 to the last
    ReportTables tables = OneMonth();
    tables.exceptionalEvents.resize(fit + 1);
    RecordingReportUi ui;
    QTemporaryDir folder;
    ui.workFolder = folder.path().toStdString();
    ReportAutomationSet set;
    std::vector<std::string> monthList;
    const ReportData data{&tables.monthlyCounts, &tables.exceptionalEvents, &tables.monthDetail};
    const auto form = ReportFor(ReportKind::Exceptional).makeForm();
    const ReportOutcome outcome = RunReport(ReportFor(ReportKind::Exceptional).frame, *form,
                                            ReportRun{set, data, monthList, PELMAR41_BIN_DIR, ui});
    EXPECT_EQ(outcome, ReportOutcome::Failed);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_EQ(ui.messages[0],
              "the Exceptional Interlock Events report does not fit on one sheet: the log holds "
              "1048570 exceptional events, and a sheet has rows for 1048569 of them");
}

} // namespace
} // namespace pelmar41::test
