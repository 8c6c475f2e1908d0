// The automation objects and their handles, through the calls the reports make.
#include "reports/engine/Automation.h"

#include "reports/engine/WorkbookModel.h"
#include "tests/engine/TemplateFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using xl::AutomationError;
using xl::kOmitted;

// The start of a report (composite step 1) on a template in a temporary folder.
class AutomationTest : public ::testing::Test {
protected:
    // Each step uses the handle the step before attached, so the order is fixed: start the
    // application, attach its workbook collection, add a workbook from t.xls, attach its sheet
    // collection, insert a sheet, then fetch and rename sheet 1.
    void SetUp() override {
        ASSERT_TRUE(folder.Write("t.xls", test::kPlainTemplate));
        ASSERT_TRUE(set.app.CreateDispatch("Excel.Application"));
        set.app.SetVisible(true);
        set.workbooks.AttachDispatch(set.app.GetWorkbooks());
        set.workbook.AttachDispatch(set.workbooks.Add(folder.PathOf("t.xls")));
        set.sheets.AttachDispatch(set.workbook.GetSheets());
        // The test below expects the inserted sheet at index 1 and the template's own sheet, named
        // Sheet1, at index 2. A third argument of 0 is refused (see
        // ValuesOutsideTheObjectModelAreErrors).
        set.sheets.Add(kOmitted, kOmitted, 1, kOmitted);
        set.sheet.AttachDispatch(set.sheets.GetItem(1));
        set.sheet.SetName("Report");
    }
    // Reads the model behind the workbook handle, so assertions see what the calls actually
    // stored. Index 1 is the sheet renamed Report in SetUp. set.workbook must be attached: on an
    // empty handle Model() gives nullptr (see EmptyHandleTest).
    const WorksheetModel& Sheet() const { return *set.workbook.Model()->Sheet(1); }

    // Members are destroyed in reverse order, so the handles in set go before this folder and its
    // t.xls.
    test::ProgramFolder folder;
    ReportAutomationSet set;
};

TEST_F(AutomationTest, StartGivesTheNamedSheetFirstWithTheTemplateLayout) {
    EXPECT_TRUE(set.app.GetVisible());
    EXPECT_EQ(set.workbooks.GetCount(), 1);
    // Two sheets: the one Add inserted plus the template's own.
    EXPECT_EQ(set.sheets.GetCount(), 2);
    EXPECT_EQ(set.sheet.GetName(), "Report");
    const auto model = set.workbook.Model();
    EXPECT_EQ(model->Sheet(2)->Name(), "Sheet1");
    // The inserted sheet carries the template's page layout: landscape, with column 2 at 90
    // points.
    EXPECT_TRUE(Sheet().Layout().landscape);
    EXPECT_EQ(Sheet().Layout().ColumnWidthPt(2), 90.0);
    // Sheet indexes start at 1 and may not exceed the count. With two sheets, both 0 and 3 throw.
    EXPECT_THROW(set.sheets.GetItem(3), AutomationError);
    EXPECT_THROW(set.sheets.GetItem(0), AutomationError);
}

TEST_F(AutomationTest, CellsItemWritesText) {
    set.range.AttachDispatch(set.sheet.GetCells());
    // SetItem takes (row, column) counted from 1. The trailing tab is stored as written.
    set.range.SetItem(2, 1, "Cumulative Monthly Summary Report\t");
    set.range.SetItem(7, 3, "      Yes\u25A1   No\u25A1");
    EXPECT_EQ(Sheet().DisplayedText({2, 1}), "Cumulative Monthly Summary Report\t");
    EXPECT_EQ(Sheet().DisplayedText({7, 3}), "      Yes\u25A1   No\u25A1");
    // Row 0 and column 16385 are refused with an error, not clamped to the grid.
    EXPECT_THROW(set.range.SetItem(0, 1, "x"), AutomationError);
    EXPECT_THROW(set.range.SetItem(1, 16385, "x"), AutomationError);
}

TEST_F(AutomationTest, RangeOfARangeCountsFromItsTopLeftCell) {
    // A12:Q12 becomes the anchor, and addresses passed to its GetRange count from A12 as if A12
    // were A1.
    set.range.AttachDispatch(set.sheet.GetRange("A12", "Q12"));
    struct Case {
        const char* first;
        const char* last;
        CellBlock expected;
    };
    // Worked example for C4: row 12 + 4 - 1 = 15 and column 1 + 3 - 1 = 3, which gives {15, 3}.
    const Case cases[] = {
        {"A1", "A1", {{12, 1}, {12, 1}}},
        {"Q1", "Q1", {{12, 17}, {12, 17}}},
        {"C4", "C4", {{15, 3}, {15, 3}}}, // beyond the anchor's own row
        {"B2", "A1", {{12, 1}, {13, 2}}}, // either corner first
    };
    for (const Case& c : cases) {
        // Streaming c.first tags a failure with the case that caused it.
        EXPECT_EQ(set.range.GetRange(c.first, c.last).GetBlock(), c.expected) << c.first;
    }
    // B2 of the anchor is sheet cell (13, 2). SetItem(1, 1) on inner writes its own top-left cell,
    // which is that cell.
    xl::Range inner = set.range.GetRange("B2", "C3");
    inner.SetItem(1, 1, "here");
    EXPECT_EQ(Sheet().DisplayedText({13, 2}), "here");
    // A malformed address throws whether it is relative to a range or to the sheet. A0 fails
    // because rows start at 1.
    EXPECT_THROW(set.range.GetRange("A1", "bad"), AutomationError);
    EXPECT_THROW(set.sheet.GetRange("A0", "A1"), AutomationError);
}

TEST_F(AutomationTest, UsedRangeFollowsTheSheet) {
    // An untouched sheet reports the single cell A1 as used, not an empty block.
    EXPECT_EQ(set.sheet.GetUsedRange().GetBlock(), CellBlock::Single({1, 1}));
    // A merge with no text still counts as used.
    set.sheet.GetRange("G1", "J3").Merge(0);
    set.range.AttachDispatch(set.sheet.GetCells());
    set.range.SetItem(10, 4, "0.023mg/L +23.5C");
    // The used block is the bounding box of the merge (rows 1-3, columns 7-10) and the text at
    // (10, 4). That box runs from (1, 4) to (10, 10).
    EXPECT_EQ(set.sheet.GetUsedRange().GetBlock(), (CellBlock{{1, 4}, {10, 10}}));
}

TEST_F(AutomationTest, MergeAcrossMergesEachRow) {
    // Argument 1 merges each row on its own, so A1:C2 becomes A1:C1 and A2:C2.
    set.sheet.GetRange("A1", "C2").Merge(1);
    EXPECT_EQ(Sheet().Merges(), (std::vector<CellBlock>{{{1, 1}, {1, 3}}, {{2, 1}, {2, 3}}}));
    // B1:B2 cuts across both row merges made above, and that merge call throws.
    EXPECT_THROW(set.sheet.GetRange("B1", "B2").Merge(0), AutomationError);
}

TEST_F(AutomationTest, FormatCallsSetTheirOwnProperties) {
    set.range.AttachDispatch(set.sheet.GetRange("C5", "G5"));
    set.range.Merge(0);
    xl::Font font;
    // The font handle covers C5:G5, so the underline applies to the merged cells.
    font.AttachDispatch(set.range.GetFont());
    font.SetUnderline(xl::xlUnderlineStyleSingleAccounting);
    // The handle is reattached to the used range, which now spans the merge C5:G5. The settings
    // that follow therefore also reach D5.
    set.range.AttachDispatch(set.sheet.GetUsedRange());
    set.range.SetWrapText(1);
    set.range.SetHorizontalAlignment(xl::xlLeft);
    set.range.SetVerticalAlignment(xl::xlCenter);
    // The font handle is reattached to the new range. The underline set through the old handle
    // stays on the cells.
    font.AttachDispatch(set.range.GetFont());
    font.SetName("Times New Roman");
    font.SetBold(1);
    font.SetSize(9);
    // D5 lies inside the merge C5:G5. The border is still recorded on D5, as the top and left
    // checks show.
    xl::Range cell = set.sheet.GetRange("D5", "D5");
    cell.BorderAround(xl::xlContinuous, xl::xlThin, xl::xlColorIndexAutomatic, kOmitted);

    // D5 is read because it lies in the underlined merge, in the used range and under the border.
    const CellFormat format = Sheet().FormatAt({5, 4});
    EXPECT_EQ(format.underline, UnderlineStyle::SingleAccounting);
    EXPECT_EQ(format.fontName, "Times New Roman");
    EXPECT_EQ(format.fontSize, 9);
    EXPECT_TRUE(format.bold);
    EXPECT_TRUE(format.wrap);
    EXPECT_EQ(format.horizontal, HorizontalAlign::Left);
    EXPECT_EQ(format.vertical, VerticalAlign::Center);
    EXPECT_EQ(format.top, BorderWeight::Thin);
    EXPECT_EQ(format.left, BorderWeight::Thin);
}

TEST_F(AutomationTest, ValuesOutsideTheObjectModelAreErrors) {
    const xl::Range range = set.sheet.GetRange("A1", "B2");
    const xl::Font font = range.GetFont();
    // 7 is refused as a horizontal alignment. xlLeft is refused as a vertical one, even though the
    // test above accepts it as horizontal.
    EXPECT_THROW(range.SetHorizontalAlignment(7), AutomationError);
    EXPECT_THROW(range.SetVerticalAlignment(xl::xlLeft), AutomationError);
    // Each BorderAround call has exactly one argument out of range: the line style, the weight, or
    // the color index.
    EXPECT_THROW(range.BorderAround(2, xl::xlThin, xl::xlColorIndexAutomatic, kOmitted),
                 AutomationError);
    EXPECT_THROW(range.BorderAround(xl::xlContinuous, 3, xl::xlColorIndexAutomatic, kOmitted),
                 AutomationError);
    EXPECT_THROW(range.BorderAround(xl::xlContinuous, xl::xlThin, 3, kOmitted), AutomationError);
    // Sizes 0 and 410 are both refused. An empty font name is refused too.
    EXPECT_THROW(font.SetSize(0), AutomationError);
    EXPECT_THROW(font.SetSize(410), AutomationError);
    EXPECT_THROW(font.SetUnderline(3), AutomationError);
    EXPECT_THROW(font.SetName(""), AutomationError);
    // A sheet count of 0 is refused.
    EXPECT_THROW(set.sheets.Add(kOmitted, kOmitted, 0, kOmitted), AutomationError);
    EXPECT_EQ(Sheet().UsedBlock(), std::nullopt); // nothing was changed by a refused call
}

TEST_F(AutomationTest, HandlesReleaseAndReattach) {
    EXPECT_FALSE(set.app.IsEmpty());
    set.range.AttachDispatch(set.sheet.GetRange("B2", "C3"));
    // A weak_ptr watches the workbook model without keeping it alive, so its expiry shows when the
    // last handle lets go.
    const std::weak_ptr<const WorkbookModel> workbook = set.workbook.Model();
    // Every handle except range is released.
    set.sheet.ReleaseDispatch();
    set.sheets.ReleaseDispatch();
    set.workbook.ReleaseDispatch();
    set.workbooks.ReleaseDispatch();
    set.app.ReleaseDispatch();
    EXPECT_TRUE(set.app.IsEmpty());
    EXPECT_TRUE(set.workbook.IsEmpty());
    // A range handle keeps its sheet alive on its own, and still works on it.
    ASSERT_FALSE(workbook.expired());
    set.range.SetItem(1, 1, "kept");
    set.range.Merge(0);
    const CellBlock b2c3{{2, 2}, {3, 3}};
    EXPECT_EQ(set.range.GetBlock(), b2c3);
    // The shared_ptr from lock() is a temporary that ends with this statement. The reference stays
    // valid only because set.range still holds the model.
    const WorksheetModel& sheet = *workbook.lock()->Sheet(1);
    EXPECT_EQ(sheet.Name(), "Report");
    EXPECT_EQ(sheet.DisplayedText({2, 2}), "kept");
    EXPECT_EQ(sheet.Merges(), std::vector<CellBlock>{b2c3});
    // Reattaching an empty handle lets the last of it go.
    set.range.AttachDispatch(xl::Range());
    EXPECT_TRUE(set.range.IsEmpty());
    // No handle holds the model any more, so it has been destroyed.
    EXPECT_TRUE(workbook.expired());
}

// Default-constructed handles are empty. Every call on them returns an empty handle, false,
// nullptr or nothing, and none throws, even with arguments that attached handles refuse, such as
// row 0 or alignment 12345.
TEST(EmptyHandleTest, CallsOnEmptyHandlesDoNothing) {
    const xl::Application app;
    const xl::Workbooks workbooks;
    const xl::Workbook workbook;
    const xl::Sheets sheets;
    const xl::Worksheet sheet;
    const xl::Range range;
    const xl::Font font;
    EXPECT_TRUE(app.GetWorkbooks().IsEmpty());
    EXPECT_FALSE(app.GetVisible());
    EXPECT_TRUE(workbooks.Add("/nowhere/none.xls").IsEmpty()); // no error: nothing is called
    EXPECT_TRUE(workbook.GetSheets().IsEmpty());
    EXPECT_EQ(workbook.Model(), nullptr);
    EXPECT_TRUE(sheets.Add(kOmitted, kOmitted, 1, kOmitted).IsEmpty());
    EXPECT_TRUE(sheets.GetItem(1).IsEmpty());
    EXPECT_NO_THROW(sheet.SetName("x"));
    EXPECT_TRUE(sheet.GetCells().IsEmpty());
    EXPECT_TRUE(sheet.GetRange("bad", "names").IsEmpty());
    EXPECT_TRUE(sheet.GetUsedRange().IsEmpty());
    EXPECT_NO_THROW(range.SetItem(0, 0, "x"));
    EXPECT_TRUE(range.GetRange("A1", "A1").IsEmpty());
    EXPECT_NO_THROW(range.Merge(0));
    EXPECT_TRUE(range.GetFont().IsEmpty());
    EXPECT_NO_THROW(range.SetHorizontalAlignment(12345));
    EXPECT_NO_THROW(range.SetVerticalAlignment(12345));
    EXPECT_NO_THROW(range.SetWrapText(1));
    EXPECT_NO_THROW(range.BorderAround(9, 9, 9, kOmitted));
    EXPECT_NO_THROW(font.SetName(""));
    EXPECT_NO_THROW(font.SetSize(0));
    EXPECT_NO_THROW(font.SetBold(1));
    EXPECT_NO_THROW(font.SetUnderline(99));
}

TEST(CreateDispatchTest, StartsOnlyTheSpreadsheetWithAWritableWorkFolder) {
    QTemporaryDir dir;
    xl::Application app;
    // Only the spreadsheet application id is accepted. Any other id fails and leaves the handle
    // empty.
    EXPECT_FALSE(app.CreateDispatch("Word.Application", {dir.path().toStdString()}));
    EXPECT_TRUE(app.IsEmpty());
    // The work folder must exist.
    EXPECT_FALSE(app.CreateDispatch("Excel.Application", {dir.filePath("missing").toStdString()}));
    QFile plainFile(dir.filePath("file"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // The work folder must also be a directory; a plain file fails and the handle stays empty.
    EXPECT_FALSE(app.CreateDispatch("Excel.Application", {plainFile.fileName().toStdString()}));
    EXPECT_TRUE(app.IsEmpty());
    // On success the folder is kept and returned by WorkFolder. The entry check after this shows
    // that only the plain file remains in it.
    ASSERT_TRUE(app.CreateDispatch("Excel.Application", {dir.path().toStdString()}));
    EXPECT_EQ(app.WorkFolder(), dir.path().toStdString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"file"}); // the probe is gone
}

TEST(WorkbooksAddTest, MissingOrBrokenTemplateIsAnErrorNamingFileAndReason) {
    test::ProgramFolder folder;
    // The Workbook and Worksheet elements are never closed, so this is not well-formed XML.
    ASSERT_TRUE(folder.Write(
        "broken.xls",
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet>"));
    // Well-formed XML whose root is not a Workbook.
    ASSERT_TRUE(folder.Write("other.xls", "<?xml version=\"1.0\"?><html/>"));
    // A Workbook element with no Worksheet in it.
    ASSERT_TRUE(folder.Write("empty.xls",
                             "<?xml version=\"1.0\"?><Workbook "
                             "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>"));
    struct Case {
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {"Montyly Summary Report.xls", "does not exist"},
        {"broken.xls", "not well-formed XML"},
        {"other.xls", "not an XML Spreadsheet 2003 workbook"},
        {"empty.xls", "no worksheet"},
    };
    xl::Application app;
    ASSERT_TRUE(app.CreateDispatch("Excel.Application"));
    const xl::Workbooks workbooks = app.GetWorkbooks();
    for (const Case& c : cases) {
        try {
            workbooks.Add(folder.PathOf(c.file));
            // Reached only if Add returned instead of throwing.
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const AutomationError& error) {
            const std::string message = error.what();
            // The message must contain both the full path and the reason.
            EXPECT_NE(message.find(folder.PathOf(c.file)), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
    // None of the refused Add calls leaves a workbook behind.
    EXPECT_EQ(workbooks.GetCount(), 0);
}

} // namespace
} // namespace pelmar41
