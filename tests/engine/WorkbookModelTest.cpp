// The workbook model and the automation objects over it: what a spreadsheet does with the calls
// the reports make.
#include "reports/engine/WorkbookModel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace pelmar41 {
namespace {

TEST(CellAddressTest, ParsesAndNamesCells) {
    struct Case {
        std::string_view text;
        std::optional<CellPos> cell;
    };
    const Case cases[] = {
        {"A1", CellPos{1, 1}},
        {"Q130", CellPos{130, 17}},
        {"Z9", CellPos{9, 26}},
        {"AA1", CellPos{1, 27}},
        {"XFD1048576", CellPos{1048576, 16384}},
        {"", std::nullopt},
        {"A", std::nullopt},
        {"1", std::nullopt},
        {"A0", std::nullopt},
        {"a1", std::nullopt},
        {"A1B", std::nullopt},
        {"XFE1", std::nullopt},
        {"A1048577", std::nullopt},
        {"A01", std::nullopt},
        {"[1", std::nullopt},
        {"AAAA1", std::nullopt},
        {"A99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCellAddress(c.text), c.cell) << c.text;
        if (c.cell) {
            EXPECT_EQ(CellAddress(*c.cell), c.text);
        }
    }
    EXPECT_EQ(BlockAddress({{12, 1}, {13, 1}}), "A12:A13");
    EXPECT_EQ(BlockAddress(CellBlock::Single({5, 3})), "C5");
}

TEST(WorksheetModelTest, MergedBlockShowsItsTopLeftText) {
    WorksheetModel sheet("S", {});
    sheet.Merge({{1, 7}, {3, 10}}); // G1:J3
    sheet.SetText({1, 7}, "provider\r\nline");
    sheet.SetText({2, 8}, "hidden"); // a covered cell keeps its text but shows none
    EXPECT_EQ(sheet.DisplayedText({1, 7}), "provider\r\nline");
    EXPECT_EQ(sheet.DisplayedText({2, 8}), "");
    ASSERT_NE(sheet.StoredText({2, 8}), nullptr);
    EXPECT_EQ(*sheet.StoredText({2, 8}), "hidden");
    EXPECT_EQ(sheet.MergeAt({3, 10}), (CellBlock{{1, 7}, {3, 10}}));
    EXPECT_EQ(sheet.MergeAt({4, 10}), std::nullopt);
}

TEST(WorksheetModelTest, OverlappingMergesAreRefused) {
    struct Case {
        CellBlock block;
        bool refused;
    };
    // Against the merged block C5:G5.
    const Case cases[] = {
        {{{5, 3}, {5, 7}}, true},   // the same block again
        {{{5, 1}, {5, 3}}, true},   // touches its first cell
        {{{4, 7}, {6, 7}}, true},   // crosses its last cell
        {{{1, 1}, {9, 9}}, true},   // holds it
        {{{5, 4}, {5, 5}}, true},   // inside it
        {{{5, 1}, {5, 2}}, false},  // A5:B5, beside it
        {{{6, 3}, {6, 7}}, false},  // the row below
        {{{5, 8}, {5, 14}}, false}, // right of it
    };
    for (const Case& c : cases) {
        WorksheetModel sheet("S", {});
        sheet.Merge({{5, 3}, {5, 7}});
        if (c.refused) {
            EXPECT_THROW(sheet.Merge(c.block), SpreadsheetError) << BlockAddress(c.block);
            EXPECT_EQ(sheet.Merges().size(), 1U);
        } else {
            EXPECT_NO_THROW(sheet.Merge(c.block)) << BlockAddress(c.block);
            EXPECT_EQ(sheet.Merges().size(), 2U);
        }
    }
}

// Blocks over 65536 cells are kept as one entry rather than cell by cell: they must be found,
// refused and listed as small ones are.
TEST(WorksheetModelTest, LargeMergedBlocksBehaveAsSmallOnes) {
    const CellBlock large{{1, 1}, {3000, 26}}; // A1:Z3000, 78,000 cells
    WorksheetModel sheet("S", {});
    sheet.Merge({{3001, 1}, {3001, 3}});
    EXPECT_THROW(sheet.Merge({{2, 2}, {3001, 2}}), SpreadsheetError); // crosses A3001:C3001
    sheet.Merge(large);
    sheet.SetText({1, 1}, "title");
    sheet.SetText({3000, 26}, "covered");
    EXPECT_EQ(sheet.MergeAt({3000, 26}), large);
    EXPECT_EQ(sheet.MergeAt({3000, 27}), std::nullopt);
    EXPECT_EQ(sheet.DisplayedText({1, 1}), "title");
    EXPECT_EQ(sheet.DisplayedText({3000, 26}), "");
    EXPECT_TRUE(sheet.IsFormatted({1500, 13}));
    for (const CellBlock& block : {CellBlock{{3000, 26}, {3000, 27}}, CellBlock{{5, 5}, {6, 6}}}) {
        EXPECT_THROW(sheet.Merge(block), SpreadsheetError) << BlockAddress(block);
    }
    sheet.Merge({{1, 27}, {2, 27}}); // beside it
    const std::vector<CellPos> used = sheet.UsedCells();
    EXPECT_EQ(used.size(), 78000U + 3U + 2U);
    EXPECT_TRUE(std::is_sorted(used.begin(), used.end()));
    EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
    EXPECT_EQ(sheet.UsedBlock(), (CellBlock{{1, 1}, {3001, 27}}));
}

// The export looks every used cell up at once; it must see what the cell-by-cell look-ups see,
// with formats stacked from whole rows, columns and the sheet in among the cells' own.
TEST(WorksheetModelTest, UsedCellsResolvedAgreeWithCellLookUps) {
    WorksheetModel sheet("S", {});
    FormatChange bold;
    bold.bold = true;
    FormatChange notBold;
    notBold.bold = false;
    FormatChange size9;
    size9.fontSize = 9;
    FormatChange times;
    times.fontName = "Times New Roman";
    FormatChange centred;
    centred.horizontal = HorizontalAlign::Center;
    for (int row = 1; row <= 6; ++row) {
        for (int column = 1; column <= 5; ++column) {
            sheet.SetText({row, column}, std::to_string(row * column));
        }
    }
    sheet.ApplyFormat({{2, 2}, {4, 4}}, bold);
    sheet.ApplyFormat({{1, 2}, {kMaxSheetRows, 2}}, notBold);  // column B, later than the block
    sheet.ApplyFormat({{3, 3}, {3, 3}}, bold);                 // later than column B's change
    sheet.ApplyFormat({{3, 1}, {7, kMaxSheetColumns}}, size9); // rows 3 to 7
    sheet.ApplyFormat({{1, 1}, {kMaxSheetRows, kMaxSheetColumns}}, times);
    sheet.ApplyBorderAround({{1, 1}, {6, 5}}, BorderWeight::Medium);
    sheet.ApplyFormat({{5, 2}, {5, 2}}, centred);
    sheet.Merge({{5, 1}, {6, 2}});
    sheet.Merge({{1, 7}, {1, 9}}); // merged cells without text or format
    const WorksheetModel::ResolvedCells resolvedCells = sheet.UsedCellsResolved();
    const std::vector<WorksheetModel::UsedCell>& resolved = resolvedCells.cells;
    const std::vector<CellPos> used = sheet.UsedCells();
    ASSERT_EQ(resolved.size(), used.size());
    EXPECT_EQ(used.size(), 6U * 5U + 3U);
    for (std::size_t i = 0; i < used.size(); ++i) {
        const WorksheetModel::UsedCell& cell = resolved[i];
        SCOPED_TRACE(CellAddress(used[i]));
        EXPECT_EQ(cell.cell, used[i]);
        ASSERT_NE(cell.format, nullptr);
        EXPECT_EQ(*cell.format, sheet.FormatAt(cell.cell));
        EXPECT_EQ(cell.text, sheet.StoredText(cell.cell));
        EXPECT_EQ(cell.Displayed(), sheet.DisplayedText(cell.cell));
        EXPECT_EQ(cell.merge != nullptr ? std::optional(*cell.merge) : std::nullopt,
                  sheet.MergeAt(cell.cell));
    }
    // Each distinct format is held once, however many cells have it.
    std::set<CellFormat> distinct;
    for (const CellPos cell : used) {
        distinct.insert(sheet.FormatAt(cell));
    }
    EXPECT_EQ(resolvedCells.formats.size(), distinct.size());
    EXPECT_FALSE(sheet.FormatAt({2, 2}).bold); // column B came after the block
    EXPECT_TRUE(sheet.FormatAt({3, 3}).bold);  // the cell's own change came last
    EXPECT_EQ(sheet.FormatAt({3, 4}).fontSize, 9);
    EXPECT_EQ(sheet.FormatAt({6, 5}).fontName, "Times New Roman");
}

TEST(WorksheetModelTest, UsedBlockBoundsTextsFormatsAndMerges) {
    WorksheetModel sheet("S", {});
    EXPECT_EQ(sheet.UsedBlock(), std::nullopt);
    sheet.SetText({6, 4}, "Data");
    EXPECT_EQ(sheet.UsedBlock(), (CellBlock{{6, 4}, {6, 4}}));
    sheet.Merge({{1, 7}, {3, 10}});
    EXPECT_EQ(sheet.UsedBlock(), (CellBlock{{1, 4}, {6, 10}}));
    FormatChange bold;
    bold.bold = true;
    sheet.ApplyFormat({{9, 2}, {9, 2}}, bold); // a formatted cell without text counts
    EXPECT_EQ(sheet.UsedBlock(), (CellBlock{{1, 2}, {9, 10}}));
    sheet.SetText({2, 1}, "");
    EXPECT_EQ(sheet.UsedBlock(), (CellBlock{{1, 1}, {9, 10}}));
}

TEST(WorksheetModelTest, FormatsStackInCallOrder) {
    WorksheetModel sheet("S", {});
    const CellPos c5{5, 3};
    FormatChange usedArea;
    usedArea.wrap = true;
    usedArea.horizontal = HorizontalAlign::Left;
    usedArea.fontName = "Times New Roman";
    usedArea.fontSize = 9;
    usedArea.bold = true;
    FormatChange underline;
    underline.underline = UnderlineStyle::SingleAccounting;
    FormatChange blockFont;
    blockFont.fontSize = 12;

    sheet.ApplyFormat({{5, 3}, {5, 7}}, underline); // fill-in line directly after the merge
    sheet.ApplyFormat({{1, 1}, {10, 10}}, usedArea);
    sheet.ApplyFormat({{5, 3}, {5, 7}}, blockFont);
    sheet.ApplyBorderAround(CellBlock::Single(c5), BorderWeight::Thin);

    const CellFormat format = sheet.FormatAt(c5);
    EXPECT_EQ(format.underline, UnderlineStyle::SingleAccounting); // not reset by later calls
    EXPECT_EQ(format.fontName, "Times New Roman");
    EXPECT_EQ(format.fontSize, 12); // the later call wins
    EXPECT_TRUE(format.bold);
    EXPECT_TRUE(format.wrap);
    EXPECT_EQ(format.horizontal, HorizontalAlign::Left);
    EXPECT_EQ(format.vertical, VerticalAlign::Bottom); // never set
    EXPECT_EQ(format.top, BorderWeight::Thin);
    EXPECT_EQ(format.right, BorderWeight::Thin);

    const CellFormat outside = sheet.FormatAt({11, 1});
    EXPECT_EQ(outside, CellFormat{});
}

TEST(WorksheetModelTest, BorderAroundBoxesTheBlockOnly) {
    WorksheetModel sheet("S", {});
    sheet.ApplyBorderAround({{2, 2}, {4, 4}}, BorderWeight::Thin);
    const CellFormat corner = sheet.FormatAt({2, 2});
    EXPECT_EQ(corner.top, BorderWeight::Thin);
    EXPECT_EQ(corner.left, BorderWeight::Thin);
    EXPECT_EQ(corner.bottom, BorderWeight::None);
    EXPECT_EQ(corner.right, BorderWeight::None);
    EXPECT_EQ(sheet.FormatAt({3, 3}), CellFormat{}); // the inside has no lines
    const CellFormat bottomRight = sheet.FormatAt({4, 4});
    EXPECT_EQ(bottomRight.bottom, BorderWeight::Thin);
    EXPECT_EQ(bottomRight.right, BorderWeight::Thin);
}

TEST(WorksheetModelTest, WholeSheetFormatStacksWithCellFormats) {
    WorksheetModel sheet("S", {});
    FormatChange size12;
    size12.fontSize = 12;
    FormatChange size9;
    size9.fontSize = 9;
    FormatChange bold;
    bold.bold = true;
    sheet.ApplyFormat({{1, 1}, {1, 1}}, size12);
    sheet.ApplyFormat({{1, 1}, {kMaxSheetRows, kMaxSheetColumns}}, size9); // the whole sheet
    sheet.ApplyFormat({{2, 2}, {2, 2}}, bold);
    EXPECT_EQ(sheet.FormatAt({1, 1}).fontSize, 9);
    EXPECT_EQ(sheet.FormatAt({2, 2}).fontSize, 9);
    EXPECT_TRUE(sheet.FormatAt({2, 2}).bold);
    EXPECT_EQ(sheet.FormatAt({500000, 9000}).fontSize, 9);
    // A whole-sheet format does not make the whole sheet used.
    EXPECT_EQ(sheet.UsedBlock(), (CellBlock{{1, 1}, {2, 2}}));
}

TEST(WorkbookModelTest, AddedSheetsAndNames) {
    SheetLayout layout;
    layout.landscape = true;
    WorkbookModel workbook({{"Sheet1", layout}});
    WorksheetModel& added = workbook.InsertSheet(1);
    EXPECT_EQ(workbook.SheetCount(), 2);
    EXPECT_EQ(workbook.Sheet(1), &added);
    EXPECT_EQ(added.Name(), "Sheet2");
    EXPECT_TRUE(added.Layout().landscape); // the template's layout
    workbook.RenameSheet(added, "Montyly Summary");
    EXPECT_EQ(workbook.FindSheet("Montyly Summary"), &added);
    for (const std::string bad :
         {"", "Sheet1", "a/b", "a[1]", "what?", "0123456789012345678901234567890123"}) {
        EXPECT_THROW(workbook.RenameSheet(added, bad), SpreadsheetError) << bad;
    }
    workbook.RenameSheet(added, "Montyly Summary"); // its own name again is fine
    EXPECT_EQ(workbook.Sheet(0), nullptr);
    EXPECT_EQ(workbook.Sheet(3), nullptr);
}

} // namespace
} // namespace pelmar41
