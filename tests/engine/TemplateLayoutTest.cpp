// Reading the page layout of a report template.
#include "reports/engine/SheetLayout.h"
#include "reports/forms/ReportRegistry.h"
#include "tests/engine/TemplateFiles.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

TEST(TemplateLayoutTest, ReadsColumnsOrientationPaperMarginsAndFit) {
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.Write(
        "t.xls", test::TemplateXml(
                     R"(<Table ss:DefaultColumnWidth="40">
                 <Column ss:Width="62"/>
                 <Column ss:Index="4" ss:Width="30" ss:Span="2"/>
                 <Column ss:Width="80"/>
                 <Row><Cell><Data ss:Type="String">ignored</Data></Cell></Row>
               </Table>)",
                     R"(<PageSetup><Layout x:Orientation="Landscape"/><Header x:Margin="0.2"/>
                 <Footer x:Margin="0.25"/>
                 <PageMargins x:Bottom="0.6" x:Left="0.5" x:Right="0.4" x:Top="0.7"/></PageSetup>
               <FitToPage/><Print><FitWidth>1</FitWidth><FitHeight>0</FitHeight>
                 <PaperSizeIndex>9</PaperSizeIndex></Print>)",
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
}

TEST(TemplateLayoutTest, WithoutOptionsTheDefaultsStay) {
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.Write("t.xls", test::TemplateXml("<Table/>", "", "")));
    const TemplateReadResult read = ReadWorkbookTemplate(folder.PathOf("t.xls"));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.sheets[0].name, "Sheet1");
    EXPECT_EQ(read.sheets[0].layout, SheetLayout{});
}

// The templates shipped beside the executable: every report's is there and holds an A4 page
// fitted to one page wide, with the columns its report uses.
TEST(TemplateLayoutTest, ShippedTemplatesAreA4OnePageWide) {
    const std::map<ReportKind, std::pair<int, bool>> expected = {
        {ReportKind::Exceptional, {10, false}},
        {ReportKind::Compliance, {10, false}},
        {ReportKind::Monthly, {17, true}},
        {ReportKind::Cumulative, {17, true}},
    };
    for (const ReportEntry& report : Reports()) {
        const std::string path = TemplatePath(PELMAR41_BIN_DIR, report.frame.templateFile);
        const TemplateReadResult read = ReadWorkbookTemplate(path);
        ASSERT_TRUE(read.ok()) << read.error;
        const SheetLayout& layout = read.sheets.at(0).layout;
        const auto [columns, landscape] = expected.at(report.kind);
        EXPECT_EQ(layout.paperSize, 9) << path;
        EXPECT_EQ(layout.fitToPagesWide, 1) << path;
        EXPECT_EQ(layout.fitToPagesTall, 0) << path;
        EXPECT_EQ(layout.landscape, landscape) << path;
        EXPECT_EQ(static_cast<int>(layout.columnWidthsPt.size()), columns) << path;
    }
}

} // namespace
} // namespace pelmar41
