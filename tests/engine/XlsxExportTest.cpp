// The .xlsx export, read back with openpyxl (tests/xlsx_dump.py).
#include "reports/engine/XlsxExport.h"

#include "reports/engine/ReportFrame.h"
#include "reports/engine/RowHeights.h"
#include "tests/engine/RecordingReportUi.h"
#include "tests/engine/TemplateFiles.h"
#include "tests/engine/XlsxDump.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace pelmar41 {
namespace {

const std::string kTitle = "Divuzidev Azezavi Revezeded Ivirivu\t";
const std::string kProvider =
    "REGISTERED INTERLOCK PROVIDER OF AUSTRALIA (VAZA)\r\n BRENTOVA AUSTRALIA (BA)";
const std::string kTickBoxes = "      Yes\u25A1   No\u25A1";
const std::string kAddress = "Driver\u2019s Address";
const std::string kLong =
    "This form must be sent directly to the accredited agency nominated by the participant   "
    "(from the published list of accredited agencies supplied by the Department of Human "
    "Service),  the participant if so requested, and Roads VicRoads.";

// A small form built with the composite steps, on a template with known columns and page.
class XlsxExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Write("t.xls", test::kPlainTemplate));
        ASSERT_TRUE(set.app.CreateDispatch("Excel.Application"));
        set.workbooks.AttachDispatch(set.app.GetWorkbooks());
        set.workbook.AttachDispatch(set.workbooks.Add(folder.PathOf("t.xls")));
        set.sheets.AttachDispatch(set.workbook.GetSheets());
        set.sheets.Add(xl::kOmitted, xl::kOmitted, 1, xl::kOmitted);
        set.sheet.AttachDispatch(set.sheets.GetItem(1));
        set.sheet.SetName("Form");
        {
            ReportSheet form(set);
            form.MergeBlock("A1", "E1");
            form.MergeBlock("G1", "J3");
            form.MergeBlock("C5", "G5");
            form.FillInLine();
            form.MergeBlock("A8", "J8");
            form.MergeBlock("A12", "A13");
            form.WriteText(1, 1, kTitle);
            form.WriteText("G1", kProvider);
            form.WriteText(5, 3, " ");
            form.WriteText(7, 3, kTickBoxes);
            form.WriteText(9, 1, kAddress);
            form.WriteText(8, 1, kLong);
            form.WriteText(12, 1, "Date");
            form.WriteText(12, 2, "Test");
            form.WriteText(13, 2, "Pass");
            form.FormatUsedArea(kReportFontName, 9, true);
            form.SetBlockFont("A1", "E3", kReportFontName, true, 16);
            form.SetBlockFont("C5", "G5", kReportFontName, false, 12, true);
            form.GridFromAnchor("A12", "C12", 2, 3);
        }
        ASSERT_TRUE(out.isValid());
        path = QDir(out.path()).filePath("form.xlsx").toStdString();
        const ExportResult result = ExportWorkbookToXlsx(*set.workbook.Model(), path);
        ASSERT_TRUE(result.ok()) << result.error;
        book = test::ReadXlsx(path);
        ASSERT_TRUE(book.error.empty()) << book.error;
        sheet = book.Sheet("Form");
        ASSERT_NE(sheet, nullptr);
    }

    test::ProgramFolder folder;
    ReportAutomationSet set;
    QTemporaryDir out;
    std::string path;
    test::DumpedWorkbook book;
    const test::DumpedSheet* sheet = nullptr;
};

TEST_F(XlsxExportTest, OnlyTheFormSheetAndItsTextsIntact) {
    // The template's own sheet stayed blank beside the added one: it is left out.
    ASSERT_EQ(book.sheets.size(), 1U);
    EXPECT_EQ(book.sheets[0].name, "Form");
    const std::map<std::string, std::string> texts = {
        {"A1", kTitle}, {"G1", kProvider}, {"C5", " "},     {"C7", kTickBoxes}, {"A9", kAddress},
        {"A8", kLong},  {"A12", "Date"},   {"B12", "Test"}, {"B13", "Pass"},
    };
    EXPECT_EQ(sheet->Texts(), texts);
}

TEST_F(XlsxExportTest, MergesAndFonts) {
    EXPECT_EQ(sheet->merges,
              (std::vector<std::string>{"A12:A13", "A1:E1", "A8:J8", "C5:G5", "G1:J3"}));
    const test::DumpedCell* title = sheet->Cell("A1");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fontName, "Times New Roman");
    EXPECT_EQ(title->fontSize, 16);
    EXPECT_TRUE(title->bold);
    const test::DumpedCell* provider = sheet->Cell("G1");
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->fontSize, 9);
    EXPECT_TRUE(provider->bold);
    EXPECT_EQ(provider->underline, "");
    for (const char* address : {"A1", "G1", "C7", "A8", "A12"}) {
        const test::DumpedCell* cell = sheet->Cell(address);
        ASSERT_NE(cell, nullptr) << address;
        EXPECT_TRUE(cell->wrap) << address;
        EXPECT_EQ(cell->horizontal, "left") << address;
        EXPECT_EQ(cell->vertical, "center") << address;
    }
}

// A blank field with the accounting underline prints as its bottom edge alone: the underline
// would add a stub under its blanks.
TEST_F(XlsxExportTest, BlankFillInLineIsABottomEdgeWithoutUnderline) {
    for (const char* address : {"C5", "D5", "E5", "F5", "G5"}) {
        const test::DumpedCell* cell = sheet->Cell(address);
        ASSERT_NE(cell, nullptr) << address;
        EXPECT_EQ(cell->underline, "") << address;
        EXPECT_EQ(cell->fontSize, 12) << address;
        EXPECT_EQ(cell->bottom, "thin") << address;
        EXPECT_EQ(cell->top, "") << address;
    }
    const test::DumpedCell* beside = sheet->Cell("B5"); // in the used area, not in the field
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->underline, "");
    EXPECT_EQ(beside->bottom, "");
}

TEST_F(XlsxExportTest, EveryGridCellHasItsOwnBoxIncludingCoveredCells) {
    for (const char* address : {"A12", "B12", "C12", "A13", "B13", "C13"}) {
        const test::DumpedCell* cell = sheet->Cell(address);
        ASSERT_NE(cell, nullptr) << address;
        EXPECT_TRUE(cell->Boxed())
            << address << " " << cell->top << cell->bottom << cell->left << cell->right;
    }
    const test::DumpedCell* beside = sheet->Cell("D12");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->top + beside->bottom + beside->left + beside->right, "");
    const test::DumpedCell* outside = sheet->Cell("A8");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->top + outside->bottom + outside->left + outside->right, "");
}

TEST_F(XlsxExportTest, PageLayoutComesFromTheTemplate) {
    EXPECT_EQ(sheet->page.paperSize, 9);
    EXPECT_EQ(sheet->page.orientation, "landscape");
    EXPECT_TRUE(sheet->page.fitToPage);
    EXPECT_EQ(sheet->page.fitToWidth, 2);
    EXPECT_EQ(sheet->page.fitToHeight, 3);
    EXPECT_DOUBLE_EQ(sheet->page.left, 0.7);
    // 60 pt = 80 px, 90 pt = 120 px; stored in characters of 7 px.
    ASSERT_TRUE(sheet->columnWidths.contains("A"));
    ASSERT_TRUE(sheet->columnWidths.contains("B"));
    EXPECT_NEAR(sheet->columnWidths.at("A"), 80.0 / 7, 0.05);
    EXPECT_NEAR(sheet->columnWidths.at("B"), 120.0 / 7, 0.05);
}

TEST_F(XlsxExportTest, RowHeightsMakeRoomForEveryLine) {
    const auto height = [this](int row) {
        const auto found = sheet->rowHeights.find(row);
        return found != sheet->rowHeights.end() ? found->second : 15.0;
    };
    EXPECT_GE(height(1), 16 * 1.2);                            // one line of the 16 pt title
    EXPECT_GE(height(1) + height(2) + height(3), 2 * 9 * 1.2); // G1:J3, two lines of 9 pt
    EXPECT_GE(height(8), 2 * 9 * 1.2); // the long text (about 850 pt) wraps over A8:J8 (534 pt)
    EXPECT_LT(height(8), 4 * 9 * 1.25 + 3);    // ... without a page of blank lines
    EXPECT_EQ(sheet->rowHeights.count(4), 0U); // an empty row keeps its default
}

// A box drawn around a merged block: each covered cell keeps its own edges in the file, not the
// top-left cell's.
// A long sheet is written row by row: merged blocks over one row and over several, covered cells
// with their own edges, the fill-in line, wrapped texts and row heights read back exactly as
// from the workbook that holds every cell until it closes.
TEST_F(XlsxExportTest, RowByRowWritesTheSameSheet) {
    const std::string rowByRowPath = QDir(out.path()).filePath("row-by-row.xlsx").toStdString();
    const ExportResult result =
        ExportWorkbookToXlsx(*set.workbook.Model(), rowByRowPath, /*rowByRowFromCells=*/0);
    ASSERT_TRUE(result.ok()) << result.error;
    const test::DumpedWorkbook rowByRow = test::ReadXlsx(rowByRowPath);
    ASSERT_TRUE(rowByRow.error.empty()) << rowByRow.error;
    const test::DumpedSheet* other = rowByRow.Sheet("Form");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->merges, sheet->merges);
    EXPECT_EQ(other->rowHeights, sheet->rowHeights);
    EXPECT_EQ(other->columnWidths, sheet->columnWidths);
    EXPECT_EQ(other->page.repeatRows, sheet->page.repeatRows);
    EXPECT_EQ(other->page.footerParts, sheet->page.footerParts);
    ASSERT_EQ(other->cells.size(), sheet->cells.size());
    const auto look = [](const test::DumpedCell& cell) {
        return std::tie(cell.value, cell.fontName, cell.fontSize, cell.bold, cell.underline,
                        cell.horizontal, cell.vertical, cell.wrap, cell.top, cell.bottom, cell.left,
                        cell.right);
    };
    for (const auto& [address, cell] : sheet->cells) {
        const test::DumpedCell* written = other->Cell(address);
        ASSERT_NE(written, nullptr) << address;
        EXPECT_EQ(look(*written), look(cell)) << address;
    }
}

// In both ways of writing: all cells held until the end, and row by row.
TEST(XlsxExportMergeTest, CoveredCellsOfABoxedMergedBlockKeepTheirOwnEdges) {
    WorkbookModel workbook({{"Sheet1", SheetLayout{}}});
    WorksheetModel& model = *workbook.Sheet(1);
    const CellBlock block{{2, 2}, {3, 4}};  // B2:D3
    const CellBlock oneRow{{2, 6}, {2, 8}}; // F2:H2
    for (const CellBlock& merged : {block, oneRow}) {
        model.Merge(merged);
        model.SetText(merged.first, "boxed");
        model.ApplyBorderAround(merged, BorderWeight::Thin);
    }
    const QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const std::size_t rowByRowFrom : {kRowByRowFromCells, std::size_t{0}}) {
        SCOPED_TRACE(rowByRowFrom == 0 ? "row by row" : "held until the end");
        const std::string path =
            QDir(out.path()).filePath(QString::number(rowByRowFrom) + ".xlsx").toStdString();
        const ExportResult result = ExportWorkbookToXlsx(workbook, path, rowByRowFrom);
        ASSERT_TRUE(result.ok()) << result.error;
        const test::DumpedWorkbook book = test::ReadXlsx(path);
        ASSERT_TRUE(book.error.empty()) << book.error;
        const test::DumpedSheet* sheet = book.Sheet("Sheet1");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->merges, (std::vector<std::string>{"B2:D3", "F2:H2"}));
        EXPECT_EQ(sheet->Text("B2"), "boxed");
        EXPECT_EQ(sheet->Text("F2"), "boxed");
        struct Edges {
            const char* address;
            const char* top;
            const char* bottom;
            const char* left;
            const char* right;
        };
        const Edges cases[] = {
            {"B2", "thin", "", "thin", ""},     {"C2", "thin", "", "", ""},
            {"D2", "thin", "", "", "thin"},     {"B3", "", "thin", "thin", ""},
            {"C3", "", "thin", "", ""},         {"D3", "", "thin", "", "thin"},
            {"F2", "thin", "thin", "thin", ""}, {"G2", "thin", "thin", "", ""},
            {"H2", "thin", "thin", "", "thin"},
        };
        for (const Edges& c : cases) {
            const test::DumpedCell* cell = sheet->Cell(c.address);
            ASSERT_NE(cell, nullptr) << c.address;
            EXPECT_EQ(cell->top, c.top) << c.address;
            EXPECT_EQ(cell->bottom, c.bottom) << c.address;
            EXPECT_EQ(cell->left, c.left) << c.address;
            EXPECT_EQ(cell->right, c.right) << c.address;
        }
    }
}

// The page of a one-sheet workbook with the layout and the page fields, as written.
test::DumpedPage WrittenPage(const SheetLayout& layout, const PageFields& fields) {
    WorkbookModel workbook({{"Sheet1", layout}});
    workbook.Sheet(1)->SetText({1, 1}, "x");
    workbook.SetPageFields(fields);
    QTemporaryDir out;
    const std::string path = QDir(out.path()).filePath("page.xlsx").toStdString();
    EXPECT_TRUE(ExportWorkbookToXlsx(workbook, path).ok());
    const test::DumpedWorkbook book = test::ReadXlsx(path);
    EXPECT_TRUE(book.error.empty()) << book.error;
    return book.sheets.size() == 1 ? book.sheets[0].page : test::DumpedPage{};
}

// The template's footer with its fields filled in from the workbook (an "&" of a value printed
// as itself, not read as a code), and its rows repeated on every page.
TEST(XlsxExportPageTest, FooterFieldsAndRepeatedRows) {
    SheetLayout layout;
    layout.footer = "&LS/N {serial}&C{period}&RMade {made}  Page &P of &N";
    layout.repeatRowsFirst = 12;
    layout.repeatRowsLast = 13;
    const test::DumpedPage page =
        WrittenPage(layout, {"P41&A", "2025-01 to 2025-12", "2026-12-13"});
    EXPECT_EQ(page.footerParts, (std::vector<std::string>{"S/N P41&&A", "2025-01 to 2025-12",
                                                          "Made 2026-12-13  Page &P of &N"}));
    EXPECT_EQ(page.repeatRows, "$12:$13");
}

// A pack numbers its pages itself: its forms' footers leave out their own counter, and only it.
TEST(XlsxExportPageTest, FooterWithoutItsPageCounter) {
    SheetLayout layout;
    layout.footer = "&LS/N {serial}&C{period}&RMade {made}    Page &P of &N";
    EXPECT_EQ(WrittenPage(layout, {"P41", "2025-12", "2026-12-13", /*pageCounter=*/false})
                  .footerParts,
              (std::vector<std::string>{"S/N P41", "2025-12", "Made 2026-12-13"}));
}

// One part of a workbook file as it is stored (read with Python's zipfile).
std::string StoredPart(const std::string& workbook, const std::string& part) {
    QProcess python;
    python.start(
        QString::fromStdString(test::PythonForXlsx()),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile; "
                        "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
         QString::fromStdString(workbook), QString::fromStdString(part)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        return "cannot read " + part + ": " + python.readAllStandardError().toStdString();
    }
    return python.readAllStandardOutput().toStdString();
}

// A long list handed over as streamed rows is written exactly as the same rows held as cells
// (texts that wrap, a blank, a character a cell cannot hold): the same sheet and styles, byte
// for byte, row heights included.
TEST(XlsxExportStreamTest, StreamedRowsWriteTheSameSheetAsCells) {
    constexpr int kFirstRow = 4;
    constexpr std::size_t kRows = 7000; // ten columns of them: one format call too large to store
    const auto rowTexts = [](std::size_t index, std::vector<std::string>& texts) {
        texts[0] = "2025-01-" + std::to_string(index % 28 + 10);
        texts[1] = index % 97 == 0 ? std::string() : "12:00:" + std::to_string(index % 50 + 10);
        texts[2] = index % 2 == 0 ? "Test fail" : "Lockout";
        texts[3] = index % 13 == 0   ? std::string(120, 'x') + " wraps " + std::string(80, 'y')
                   : index % 17 == 0 ? std::string("bell \a here")
                                     : "0.0" + std::to_string(index % 90 + 10) + "mg/L +23.5C";
    };
    const auto build = [&](bool streamed) {
        SheetLayout layout;
        layout.columnWidthsPt = {{1, 60}, {2, 50}, {3, 80}, {4, 120}};
        auto workbook =
            std::make_unique<WorkbookModel>(std::vector<TemplateSheet>{{"Form", layout}});
        WorksheetModel& sheet = *workbook->Sheet(1);
        sheet.Merge({{1, 1}, {1, 5}});
        sheet.SetText({1, 1}, "Exceptional events");
        sheet.Merge({{1, 7}, {2, 10}});
        sheet.SetText({1, 7}, "Provider\r\nlines");
        for (int column = 1; column <= 4; ++column) {
            sheet.SetText({3, column}, "Heading " + std::to_string(column));
        }
        if (streamed) {
            sheet.SetStreamedRows({kFirstRow, 4, kRows, rowTexts});
        } else {
            std::vector<std::string> texts(4);
            for (std::size_t i = 0; i < kRows; ++i) {
                rowTexts(i, texts);
                for (int column = 1; column <= 4; ++column) {
                    sheet.SetText({kFirstRow + static_cast<int>(i), column},
                                  texts[static_cast<std::size_t>(column - 1)]);
                }
            }
        }
        FormatChange base;
        base.fontName = "Times New Roman";
        base.fontSize = 9;
        base.wrap = true;
        base.horizontal = HorizontalAlign::Left;
        base.vertical = VerticalAlign::Center;
        sheet.ApplyFormat(*sheet.UsedBlock(), base);
        FormatChange title;
        title.bold = true;
        title.fontSize = 16;
        sheet.ApplyFormat({{1, 1}, {1, 5}}, title);
        return workbook;
    };
    const QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const std::string cellsPath = QDir(out.path()).filePath("cells.xlsx").toStdString();
    const std::string streamedPath = QDir(out.path()).filePath("streamed.xlsx").toStdString();
    const auto cells = build(false);
    const auto streamed = build(true);
    EXPECT_EQ(streamed->Sheet(1)->UsedBlock(), cells->Sheet(1)->UsedBlock());
    EXPECT_TRUE(streamed->Sheet(1)->UsedCells().size() < 20U); // the rows are not held
    ASSERT_TRUE(ExportWorkbookToXlsx(*cells, cellsPath).ok());
    ASSERT_TRUE(ExportWorkbookToXlsx(*streamed, streamedPath).ok());
    for (const std::string part : {"xl/worksheets/sheet1.xml", "xl/styles.xml"}) {
        const std::string held = StoredPart(cellsPath, part);
        ASSERT_GT(held.size(), 1000U) << part << ": " << held.substr(0, 200);
        EXPECT_TRUE(StoredPart(streamedPath, part) == held) << part;
    }
}

// Streamed rows come below every other cell of the sheet, inside it.
TEST(XlsxExportStreamTest, StreamedRowsOverUsedCellsAreRefused) {
    WorkbookModel workbook({{"Sheet1", SheetLayout{}}});
    WorksheetModel& sheet = *workbook.Sheet(1);
    sheet.SetText({5, 1}, "used");
    const auto fill = [](std::size_t, std::vector<std::string>&) {};
    EXPECT_THROW(sheet.SetStreamedRows({5, 4, 10, fill}), SpreadsheetError);
    EXPECT_THROW(sheet.SetStreamedRows({6, 4, kMaxSheetRows, fill}), SpreadsheetError);
    EXPECT_NO_THROW(sheet.SetStreamedRows({6, 4, 10, fill}));
    EXPECT_EQ(sheet.UsedBlock(), (CellBlock{{5, 1}, {15, 4}}));
}

TEST(XlsxExportErrorTest, UnwritableTargetIsAnErrorNamingTheFile) {
    const WorkbookModel workbook({{"Sheet1", SheetLayout{}}});
    const std::string target = "/nonexistent-folder/report.xlsx";
    const ExportResult result = ExportWorkbookToXlsx(workbook, target);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(target), std::string::npos) << result.error;
}

TEST(RowHeightsTest, LinesFromBreaksAndWrapping) {
    SheetLayout layout;
    layout.columnWidthsPt = {{1, 100}, {2, 100}};
    WorksheetModel sheet("S", layout);
    FormatChange wrap;
    wrap.wrap = true;
    wrap.fontSize = 10;
    sheet.ApplyFormat({{1, 1}, {6, 2}}, wrap);
    sheet.SetText({1, 1}, "one");
    sheet.SetText({2, 1}, "one\r\ntwo");
    sheet.SetText({3, 1}, "one\r\ntwo\r\nthree");
    sheet.SetText({4, 1}, std::string(200, 'x')); // one long word
    sheet.Merge({{5, 1}, {5, 2}});
    sheet.SetText({5, 1}, std::string(30, 'x')); // fits the merged width, not one column
    const std::map<int, double> heights = RowHeightsFor(sheet);
    EXPECT_LT(heights.at(1), heights.at(2));
    EXPECT_LT(heights.at(2), heights.at(3));
    EXPECT_GE(heights.at(3), 3 * 10 * 1.2);
    EXPECT_GE(heights.at(4), 10 * heights.at(1) / 2);
    EXPECT_LT(heights.at(5), heights.at(2));
    EXPECT_FALSE(heights.contains(6)); // formatted but empty
}

} // namespace
} // namespace pelmar41

namespace pelmar41 {
namespace {

// "Interlock ID S/N:" in Times New Roman 12 is 84 pt wide: one line in the 104 pt of two
// 52 pt columns, two lines in 80 pt.
TEST(RowHeightsTest, TimesNewRomanLabelsWrapOnlyWhenTheyDoNotFit) {
    struct Case {
        double columnWidthPt;
        bool bold;
        int lines;
    };
    const Case cases[] = {{52, false, 1}, {40, false, 2}, {52, true, 1}, {22, false, 3}};
    for (const Case& c : cases) {
        SheetLayout layout;
        layout.defaultColumnWidthPt = c.columnWidthPt;
        WorksheetModel sheet("S", layout);
        FormatChange format;
        format.wrap = true;
        format.fontName = "Times New Roman";
        format.fontSize = 12;
        format.bold = c.bold;
        sheet.Merge({{1, 1}, {1, 2}});
        sheet.ApplyFormat({{1, 1}, {1, 2}}, format);
        sheet.SetText({1, 1}, "Interlock ID S/N:");
        const double height = RowHeightsFor(sheet).at(1);
        EXPECT_GE(height, c.lines * 12 * 1.15) << c.columnWidthPt;
        EXPECT_LT(height, (c.lines + 1) * 12 * 1.15) << c.columnWidthPt;
    }
}

} // namespace
} // namespace pelmar41
