// Reading the page layout of a report template.
#include "reports/engine/SheetLayout.h"
#include "reports/forms/ReportRegistry.h"
#include "tests/engine/TemplateFiles.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

TEST(TemplateLayoutTest, ReadsColumnsOrientationPaperMarginsFitTitlesAndFooter) {
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.Write(
        "t.xls", test::TemplateXml(
                     R"(<Names><NamedRange ss:Name="Print_Area" ss:RefersTo="=Layout!R1C1:R9C9"/>
                 <NamedRange ss:Name="Print_Titles" ss:RefersTo="=Layout!R12:R13"/></Names>
               <Table ss:DefaultColumnWidth="40">
                 <Column ss:Width="62"/>
                 <Column ss:Index="4" ss:Width="30" ss:Span="2"/>
                 <Column ss:Width="80"/>
                 <Row><Cell><Data ss:Type="String">ignored</Data></Cell></Row>
               </Table>)",
                     R"(<PageSetup><Layout x:Orientation="Landscape"/><Header x:Margin="0.2"/>
                 <Footer x:Margin="0.25" x:Data="&amp;LS/N {serial}&amp;RPage &amp;P of &amp;N"/>
                 <PageMargins x:Bottom="0.6" x:Left="0.5" x:Right="0.4" x:Top="0.7"/></PageSetup>
               <FitToPage/><Print><FitWidth>1</FitWidth><FitHeight>0</FitHeight>
                 <PaperSizeIndex>9</PaperSizeIndex><Scale>79</Scale></Print>)",
                     "Layout")));
    const TemplateReadResult read = ReadWorkbookTemplate(folder.PathOf("t.xls"));
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.sheets.size(), 1U);
    EXPECT_EQ(read.sheets[0].name, "Layout");
    const SheetLayout& layout = read.sheets[0].layout;
    const std::map<int, double> widths{{1, 62}, {4, 30}, {5, 30}, {6, 30}, {7, 80}};
    EXPECT_EQ(layout.columnWidthsPt, widths);
    EXPECT_EQ(layout.ColumnWidthPt(2), 40.0); // the default of the table
    EXPECT_TRUE(layout.landscape);
    EXPECT_EQ(layout.paperSize, 9);
    EXPECT_EQ(layout.margins, (PageMargins{0.5, 0.4, 0.7, 0.6, 0.2, 0.25}));
    EXPECT_EQ(layout.fitToPagesWide, 1);
    EXPECT_EQ(layout.fitToPagesTall, 0);
    EXPECT_EQ(layout.scalePercent, 79);
    EXPECT_EQ(layout.repeatRowsFirst, 12);
    EXPECT_EQ(layout.repeatRowsLast, 13);
    EXPECT_EQ(layout.footer, "&LS/N {serial}&RPage &P of &N");
}

TEST(TemplateLayoutTest, WithoutOptionsTheDefaultsStay) {
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.Write("t.xls", test::TemplateXml("<Table/>", "", "")));
    const TemplateReadResult read = ReadWorkbookTemplate(folder.PathOf("t.xls"));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.sheets[0].name, "Sheet1");
    EXPECT_EQ(read.sheets[0].layout, SheetLayout{});
}

// The templates shipped beside the executable: every report's is there, holds one worksheet and
// an A4 portrait page (fitted to one page for the one-page forms, at a fixed scale for the lists),
// with the columns its report uses, the heading rows of its lists repeated on every page, and a
// footer naming the serial number, the period, the day made and "Page N of M".
TEST(TemplateLayoutTest, ShippedTemplatesPrintAsForms) {
    struct Expected {
        int columns;
        int pagesWide, pagesTall; // 0, 0: not fitted
        int scale;
        int repeatFirst, repeatLast;
    };
    const std::map<ReportKind, Expected> expected = {
        {ReportKind::Exceptional, {10, 0, 0, 100, 6, 6}},
        {ReportKind::Compliance, {10, 1, 1, 100, 0, 0}},
        {ReportKind::Monthly, {17, 1, 1, 100, 12, 13}},
        {ReportKind::Cumulative, {17, 0, 0, 79, 12, 13}},
    };
    for (const ReportEntry& report : Reports()) {
        const std::string path = TemplatePath(PELMAR41_BIN_DIR, report.frame.templateFile);
        const TemplateReadResult read = ReadWorkbookTemplate(path);
        ASSERT_TRUE(read.ok()) << read.error;
        ASSERT_EQ(read.sheets.size(), 1U) << path;
        const SheetLayout& layout = read.sheets[0].layout;
        const Expected& wanted = expected.at(report.kind);
        EXPECT_EQ(layout.paperSize, 9) << path;
        EXPECT_FALSE(layout.landscape) << path;
        EXPECT_EQ(layout.fitToPagesWide, wanted.pagesWide) << path;
        EXPECT_EQ(layout.fitToPagesTall, wanted.pagesTall) << path;
        EXPECT_EQ(layout.scalePercent, wanted.scale) << path;
        EXPECT_EQ(layout.repeatRowsFirst, wanted.repeatFirst) << path;
        EXPECT_EQ(layout.repeatRowsLast, wanted.repeatLast) << path;
        EXPECT_EQ(static_cast<int>(layout.columnWidthsPt.size()), wanted.columns) << path;
        for (const char* field : {"{serial}", "{period}", "{made}", "Page &P of &N"}) {
            EXPECT_NE(layout.footer.find(field), std::string::npos) << path << ": " << field;
        }
        EXPECT_GT(layout.margins.bottom, layout.margins.footer) << path; // room for the footer
    }
}

} // namespace
} // namespace pelmar41
