// The Monthly Summary and the Cumulative Monthly Summary, built from small tables and read back
// from their .xlsx: the shared form, the rows of counts, the totals and the grid.
#include "tests/forms/FormsTestSupport.h"

#include <array>
#include <gtest/gtest.h>

namespace pelmar41::test {
namespace {

// The texts of one row of counts: the label in A, then F to P.
std::vector<Expected> CountsRow(int row, const std::string& label,
                                const std::array<int, 11>& fToP) {
    std::vector<Expected> cells;
    const std::string number = std::to_string(row);
    if (!label.empty()) {
        cells.push_back({"A" + number, label});
    }
    // Column letters come from 'F' + i, so the eleven counts land in F (i = 0) through P (i = 10).
    // The label is skipped when it is empty, so a totals row can put its own text in A.
    for (std::size_t i = 0; i < fToP.size(); ++i) {
        cells.push_back(
            {std::string(1, static_cast<char>('F' + i)) + number, std::to_string(fToP[i])});
    }
    return cells;
}

// A totals row is a counts row with no label and "Total:\t" in A. The tab belongs to the expected
// text.
std::vector<Expected> TotalsRow(int row, const std::array<int, 11>& fToP) {
    std::vector<Expected> cells = CountsRow(row, "", fToP);
    cells.push_back({"A" + std::to_string(row), "Total:\t"});
    return cells;
}

// One parameter of SummaryFormTest: the report kind, the title that SummaryTexts expects, and the
// name the sheet must have.
struct Summary {
    ReportKind kind;
    std::string title;
    std::string sheetName;
};

// gtest prints a parameter through PrintTo, so a failing case is shown by its sheet name and not
// as raw bytes.
void PrintTo(const Summary& summary, std::ostream* out) {
    *out << summary.sheetName;
}

class SummaryFormTest : public ::testing::TestWithParam<Summary> {};

// Both summaries are built from one month of counts and a day table with one day, so each form has
// exactly one row of counts on row 14.
TEST_P(SummaryFormTest, FixedFormFontsAndFillInLines) {
    ReportTables tables;
    tables.monthlyCounts[Month("2025-03")] = Counts();
    tables.monthDetail[Month("2025-03")][Day("2025-03-01")] = Counts();
    const auto built = BuildAndReadBack(GetParam().kind, tables);
    const DumpedSheet& sheet = built->Sheet();
    EXPECT_EQ(sheet.name, GetParam().sheetName);

    // The Monthly form leaves row 15 empty and puts its totals on 16. The Cumulative form puts its
    // totals directly below, on 15.
    const int totalsRow = GetParam().kind == ReportKind::Monthly ? 16 : 15;
    std::vector<Expected> expected = SummaryTexts(GetParam().title);
    for (const auto& cells :
         {CountsRow(14, GetParam().kind == ReportKind::Monthly ? "2025-03-01" : "2025-03", {}),
          TotalsRow(totalsRow, {})}) {
        expected.insert(expected.end(), cells.begin(), cells.end());
    }
    ExpectTextsExactly(sheet, expected);
    // The blocks every summary has, plus the merged totals label, which spans A to D on the totals
    // row.
    std::vector<ExpectedBlock> blocks = SummaryBlocks();
    blocks.push_back({"A" + std::to_string(totalsRow) + ":D" + std::to_string(totalsRow)});
    ExpectBlocks(sheet, blocks);

    // Q is the form's last column, so the totals row's Q cell closes the used area that the format
    // and grid checks cover.
    const std::string lastCell = "Q" + std::to_string(totalsRow);
    ExpectUsedAreaFormat(sheet, "A1:" + lastCell);
    ExpectFont(sheet, "A1:E3", true, 16);
    ExpectFont(sheet, "F1:H3", false, 9);
    ExpectFont(sheet, "I1:Q3", true, 12);
    ExpectFont(sheet, "A4:Q4", false, 9);
    ExpectFont(sheet, "A5:N9", false, 12);
    ExpectFont(sheet, "O5:Q9", false, 9);
    ExpectFont(sheet, "A10:Q10", true, 12);
    ExpectFont(sheet, "A11:" + lastCell, false, 9);
    ExpectGrid(sheet, "A12", lastCell);
    // Row 11 lies just above the grid, which starts at row 12, and it is not boxed.
    EXPECT_FALSE(sheet.Cell("A11")->Boxed());
}

INSTANTIATE_TEST_SUITE_P(
    BothSummaries, SummaryFormTest,
    ::testing::Values(Summary{ReportKind::Monthly, "Monthly Summary Reports\t\t",
                              "Montyly Summary"},
                      Summary{ReportKind::Cumulative, "Cumulative Monthly Summary Report\t",
                              "Cumulative Montyly Summary"}),
    [](const ::testing::TestParamInfo<Summary>& param) {
        // gtest test names may not contain spaces, so these names come from the kind rather than
        // the sheet name.
        return param.param.kind == ReportKind::Monthly ? "Monthly" : "Cumulative";
    });

TEST(MonthlySummaryReport, AMonthWithoutDaysShowsZeroTotalsOnRowFifteen) {
    // The month's day table empty, or no day table for the month at all (read as no days).
    for (const bool withDayTable : {true, false}) {
        SCOPED_TRACE(withDayTable ? "empty day table" : "no day table");
        ReportTables tables;
        tables.monthlyCounts[Month("2025-01")] = Counts();
        tables.monthlyCounts[Month("2025-02")] = Counts({{"Pass test", 4}});
        tables.monthDetail[Month("2025-01")][Day("2025-01-31")] = Counts({{"Pass test", 1}});
        if (withDayTable) {
            // operator[] creates an empty day table for 2025-02 without adding any day. Whether
            // that table exists is the only difference between the two passes.
            tables.monthDetail[Month("2025-02")];
        }
        const auto built = BuildAndReadBack(ReportKind::Monthly, tables);
        const DumpedSheet& sheet = built->Sheet();
        std::vector<Expected> expected = SummaryTexts("Monthly Summary Reports\t\t");
        const auto totals = TotalsRow(15, {});
        expected.insert(expected.end(), totals.begin(), totals.end());
        // Neither the 4 passed tests in February's monthly counts nor January's day appear. With
        // no day rows, row 15 holds all-zero totals.
        ExpectTextsExactly(sheet, expected); // row 14 stays empty
        EXPECT_NE(std::find(sheet.merges.begin(), sheet.merges.end(), "A15:D15"),
                  sheet.merges.end());
        ExpectGrid(sheet, "A12", "Q15");
    }
}

TEST(MonthlySummaryReport, DaysInOrderThenOneEmptyRowThenTheTotals) {
    ReportTables tables;
    tables.monthlyCounts[Month("2025-02")] = Counts();
    tables.monthlyCounts[Month("2025-03")] = Counts();
    // February's 99 passed tests must not show, because only the days of the requested month,
    // 2025-03, become rows.
    tables.monthDetail[Month("2025-02")][Day("2025-02-01")] = Counts({{"Pass test", 99}});
    DayCounts& days = tables.monthDetail[Month("2025-03")];
    // Inserted out of order: the day labels' order decides.
    days[Day("2025-03-03")] = Counts({{"Pass test", 7}, {"Test fail", 2}, {"Blow Violation", 8}});
    days[Day("2025-03-01")] = Counts({{"Pass test", 2},
                                      {"Test fail", 1},
                                      {"Retest fail", 1},
                                      {"Pass retest", 1},
                                      {"refusal_retest", 1}});
    days[Day("2025-03-02")] = Counts(
        {{"Nopower", 3}, {"Remove handset", 4}, {"Bypass", 5}, {"Lockout", 6}, {"Override", 9}});
    const auto built = BuildAndReadBack(ReportKind::Monthly, tables, "2025-03");
    const DumpedSheet& sheet = built->Sheet();

    // Traced from 2025-03-01: F is Pass test (2) and G is Test fail (1). H is Pass test + Test
    // fail + Retest fail + Pass retest (2+1+1+1 = 5). I, J and K are Retest fail, Pass retest and
    // refusal_retest. L to O are Nopower, Remove handset, Bypass and Lockout, and P repeats Pass
    // test. Blow Violation and Override show in no column. Row 18 holds the column sums, e.g. H =
    // 5+0+9 = 14.
    std::vector<Expected> expected = SummaryTexts("Monthly Summary Reports\t\t");
    //                                     F  G  H  I  J  K  L  M  N  O  P
    for (const auto& cells : {CountsRow(14, "2025-03-01", {2, 1, 5, 1, 1, 1, 0, 0, 0, 0, 2}),
                              CountsRow(15, "2025-03-02", {0, 0, 0, 0, 0, 0, 3, 4, 5, 6, 0}),
                              CountsRow(16, "2025-03-03", {7, 2, 9, 0, 0, 0, 0, 0, 0, 0, 7}),
                              TotalsRow(18, {9, 3, 14, 1, 1, 1, 3, 4, 5, 6, 9})}) {
        expected.insert(expected.end(), cells.begin(), cells.end());
    }
    ExpectTextsExactly(sheet, expected); // B to E and Q blank, row 17 empty
    ExpectGrid(sheet, "A12", "Q18");
}

TEST(CumulativeMonthlySummaryReport, OneMonthHasItsTotalsDirectlyBelow) {
    ReportTables tables;
    tables.monthlyCounts[Month("2025-05")] = Counts({{"Pass test", 20},
                                                     {"Test fail", 2},
                                                     {"Retest fail", 1},
                                                     {"Pass retest", 1},
                                                     {"refusal_retest", 4},
                                                     {"Nopower", 5},
                                                     {"Remove handset", 6},
                                                     {"Bypass", 7},
                                                     {"Lockout", 8},
                                                     {"Blow Violation", 30},
                                                     {"Override", 31}});
    const auto built = BuildAndReadBack(ReportKind::Cumulative, tables);
    std::vector<Expected> expected = SummaryTexts("Cumulative Monthly Summary Report\t");
    //                   F   G  H   I  J  K  L  M  N  O  P
    const std::array row{20, 2, 24, 1, 1, 4, 5, 6, 7, 8, 20};
    // With one month, the totals row repeats that month's row. H is 20+2+1+1 = 24, while
    // refusal_retest (4) shows only in K and is left out of H.
    for (const auto& cells : {CountsRow(14, "2025-05", row), TotalsRow(15, row)}) {
        expected.insert(expected.end(), cells.begin(), cells.end());
    }
    ExpectTextsExactly(built->Sheet(), expected);
    ExpectGrid(built->Sheet(), "A12", "Q15");
}

TEST(CumulativeMonthlySummaryReport, TwelveMonthsInLabelOrderWithTotalsOnRowTwentySix) {
    ReportTables tables;
    std::array<int, 11> totals{};
    std::vector<Expected> expected = SummaryTexts("Cumulative Monthly Summary Report\t");
    for (int month = 1; month <= 12; ++month) {
        // Labels are padded to two digits (2024-01 … 2024-12), giving the YYYY-MM form that Month
        // takes.
        const std::string label =
            month < 10 ? "2024-0" + std::to_string(month) : "2024-" + std::to_string(month);
        tables.monthlyCounts[Month(label)] = Counts({{"Pass test", 20 * month},
                                                     {"Test fail", 2},
                                                     {"Retest fail", 1},
                                                     {"Pass retest", 1},
                                                     {"Lockout", month % 2}});
        // H is 20·month + 4, O is 1 only in odd months, and P repeats F. For example, month 3
        // gives F 60, H 64, O 1.
        const std::array<int, 11> row{20 * month, 2, 20 * month + 4, 1,         1, 0, 0,
                                      0,          0, month % 2,      20 * month};
        for (std::size_t i = 0; i < row.size(); ++i) {
            totals[i] += row[i];
        }
        // Month m goes on row 13 + m, so January is on row 14 and December on row 25.
        const auto cells = CountsRow(13 + month, label, row);
        expected.insert(expected.end(), cells.begin(), cells.end());
    }
    // The totals follow December directly on row 26. F totals 20·(1+…+12) = 1560, and O totals 6
    // from the six odd months.
    const auto totalCells = TotalsRow(26, totals);
    expected.insert(expected.end(), totalCells.begin(), totalCells.end());
    const auto built = BuildAndReadBack(ReportKind::Cumulative, tables);
    ExpectTextsExactly(built->Sheet(), expected);
    ExpectGrid(built->Sheet(), "A12", "Q26");
}

} // namespace
} // namespace pelmar41::test
