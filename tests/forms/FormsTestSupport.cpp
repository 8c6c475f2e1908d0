/*
 * Builds one report through the registry's form and the report runner into a temporary folder,
 * reads the .xlsx back as a DumpedWorkbook, and checks the sheet against the Expected lists.
 * BuildAndReadBack returns a BuiltReport that owns the recording UI and the read-back workbook, so
 * sheets taken from it stay valid while it lives. The Expect helpers expand A1 ranges with CellsOf
 * and report each cell that differs. An ASSERT on a missing cell ends only that helper.
 */
#include "tests/forms/FormsTestSupport.h"

#include "reports/forms/ReportRegistry.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace pelmar41::test {

const DumpedSheet& BuiltReport::Sheet() const {
    // With no sheet read back, callers get an empty sheet instead of an out-of-range front().
    static const DumpedSheet none;
    return book.sheets.empty() ? none : book.sheets.front();
}

std::unique_ptr<BuiltReport> BuildAndReadBack(ReportKind kind, const ReportTables& tables,
                                              std::optional<std::string> month,
                                              std::string serialNo, const ClientDetails& client) {
    auto built = std::make_unique<BuiltReport>();
    // QTemporaryDir removes the folder when it goes out of scope, so the export is read back
    // before this function returns.
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    built->ui.month = std::move(month);
    built->ui.workFolder = folder.path().toStdString();
    built->ui.exportPath = folder.filePath(QStringLiteral("report.xlsx")).toStdString();
    ReportAutomationSet set;
    std::vector<std::string> monthList;
    // ReportData points into `tables`, which only needs to outlive this call.
    const ReportData data{&tables.monthlyCounts, &tables.exceptionalEvents, &tables.monthDetail,
                          std::move(serialNo), client};
    const std::unique_ptr<ReportForm> form = ReportFor(kind).makeForm();
    built->outcome = RunReport(ReportFor(kind).frame, *form,
                               ReportRun{set, data, monthList, PELMAR41_BIN_DIR, built->ui});
    // Failures are non-fatal, so a report that misbehaved is still returned for the caller's
    // checks.
    EXPECT_EQ(built->outcome, ReportOutcome::Shown);
    EXPECT_TRUE(built->ui.messages.empty());
    EXPECT_TRUE(built->ui.exportResult.ok()) << built->ui.exportResult.error;
    built->book = ReadXlsx(built->ui.exportPath);
    EXPECT_TRUE(built->book.error.empty()) << built->book.error;
    return built;
}

// Checks both directions: every wanted cell must hold its text, and every text cell found must be
// wanted.
void ExpectTextsExactly(const DumpedSheet& sheet, const std::vector<Expected>& expected) {
    std::map<std::string, std::string> wanted;
    for (const auto& [cell, text] : expected) {
        wanted[cell] = text;
    }
    const std::map<std::string, std::string> found = sheet.Texts();
    for (const auto& [cell, text] : wanted) {
        const auto at = found.find(cell);
        if (at == found.end()) {
            ADD_FAILURE() << cell << " should hold \"" << text << "\" but is blank";
        } else {
            EXPECT_EQ(at->second, text) << "at " << cell;
        }
    }
    for (const auto& [cell, text] : found) {
        EXPECT_TRUE(wanted.contains(cell)) << cell << " holds an unexpected \"" << text << "\"";
    }
}

// Row by row, then column by column. For example, "A6:B7" gives A6, B6, A7, B7.
std::vector<std::string> CellsOf(const std::string& block) {
    const auto colon = block.find(':');
    const std::string first = block.substr(0, colon);
    const std::string last = colon == std::string::npos ? first : block.substr(colon + 1);
    std::vector<std::string> names;
    for (int row = std::stoi(first.substr(1)); row <= std::stoi(last.substr(1)); ++row) {
        for (char column = first.front(); column <= last.front(); ++column) {
            names.push_back(std::string(1, column) + std::to_string(row));
        }
    }
    return names;
}

void ExpectBlocks(const DumpedSheet& sheet, const std::vector<ExpectedBlock>& blocks) {
    std::vector<std::string> wanted;
    for (const ExpectedBlock& block : blocks) {
        wanted.push_back(block.block);
        // A fill-in field is written as its bottom edge: no underline (which would show as a
        // stub under the blanks), a thin line under the last row of the block.
        const std::vector<std::string> cells = CellsOf(block.block);
        const auto rowOf = [](const std::string& name) { return std::stoi(name.substr(1)); };
        const int lastRow = rowOf(cells.back());
        for (const std::string& name : cells) {
            const DumpedCell* cell = sheet.Cell(name);
            ASSERT_NE(cell, nullptr) << name;
            EXPECT_EQ(cell->underline, "") << "block " << block.block;
            if (block.fillIn && rowOf(name) == lastRow) {
                EXPECT_EQ(cell->bottom, "thin") << "block " << block.block << " cell " << name;
            }
        }
    }
    // Expected merges are compared as a sorted list, so their order in the call does not matter.
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sheet.merges, wanted);
}

void ExpectFont(const DumpedSheet& sheet, const std::string& block, bool bold, double size) {
    for (const std::string& name : CellsOf(block)) {
        const DumpedCell* cell = sheet.Cell(name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_EQ(cell->fontName, "Times New Roman") << name;
        EXPECT_EQ(cell->bold, bold) << name;
        EXPECT_EQ(cell->fontSize, size) << name;
    }
}

// For example, with A6 to D10 every cell needs a thin box. Then E6 to E10 must have no right
// border and A11 to D11 no bottom border, where those cells exist.
void ExpectGrid(const DumpedSheet& sheet, const std::string& first, const std::string& last) {
    for (const std::string& name : CellsOf(first + ":" + last)) {
        const DumpedCell* cell = sheet.Cell(name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_TRUE(cell->Boxed("thin"))
            << name << " has no thin box: top " << cell->top << ", bottom " << cell->bottom
            << ", left " << cell->left << ", right " << cell->right;
    }
    // Right of the grid: no right border; below it: no bottom border.
    const char beyondColumn = static_cast<char>(last.front() + 1);
    const int beyondRow = std::stoi(last.substr(1)) + 1;
    for (int row = std::stoi(first.substr(1)); row <= beyondRow - 1; ++row) {
        if (const DumpedCell* cell =
                sheet.Cell(std::string(1, beyondColumn) + std::to_string(row))) {
            EXPECT_EQ(cell->right, "") << beyondColumn << row;
        }
    }
    for (char column = first.front(); column <= last.front(); ++column) {
        if (const DumpedCell* cell =
                sheet.Cell(std::string(1, column) + std::to_string(beyondRow))) {
            EXPECT_EQ(cell->bottom, "") << column << beyondRow;
        }
    }
}

// The used area wraps text, aligned left and centred vertically.
void ExpectUsedAreaFormat(const DumpedSheet& sheet, const std::string& block) {
    for (const std::string& name : CellsOf(block)) {
        const DumpedCell* cell = sheet.Cell(name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_TRUE(cell->wrap) << name;
        EXPECT_EQ(cell->horizontal, "left") << name;
        EXPECT_EQ(cell->vertical, "center") << name;
    }
}

} // namespace pelmar41::test
