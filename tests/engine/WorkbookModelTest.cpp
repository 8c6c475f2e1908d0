// The workbook model and the automation objects over it: what a spreadsheet does with the calls
// the reports make.
#include "WorkbookModel.h"

#include <gtest/gtest.h>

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
