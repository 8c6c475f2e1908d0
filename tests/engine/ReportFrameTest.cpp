// The report frame: its checks and messages in order, the workbook it starts from the template,
// the finishing format, the grid and the release of the handles.
#include "ReportFrame.h"

#include "RecordingReportUi.h"
#include "TemplateFiles.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

// A report body that records what the frame asks of it and when.
class ProbeForm : public ReportForm {
public:
    void BuildBody(ReportSheet& sheet, const ReportInput& input) override {
        steps.push_back("body");
        month = input.month;
        if (overlap) {
            sheet.MergeBlock("A1", "C1");
            sheet.MergeBlock("B1", "D1");
        }
        sheet.MergeBlock("A1", "B1");
        sheet.WriteText(1, 1, "title");
        sheet.WriteText(4, 3, "x");
    }
    void SetBlockFonts(ReportSheet& sheet) override {
        steps.push_back("fonts");
        // The used area already has the base format.
        baseBeforeBlockFonts = Model(sheet).FormatAt({4, 3});
        sheet.SetBlockFont("A1", "B1", kReportFontName, true, 16);
    }
    void GridBlocks(ReportSheet& sheet) override {
        steps.push_back("grid");
        sheet.GridBlock("B3", "C4");
    }
    static const WorksheetModel& Model(ReportSheet& sheet) {
        return *sheet.Set().workbook.Model()->Sheet(1);
    }

    bool overlap = false;
    std::vector<std::string> steps;
    std::string month;
    CellFormat baseBeforeBlockFonts;
};

class ReportFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const ReportInfo& report : kReports) {
            ASSERT_TRUE(program.Write(std::string(report.templateFile), test::kPlainTemplate));
        }
        months = {{"2025-01", {}}, {"2025-02", {}}, {"2025-03", {}}};
    }
    ReportOutcome Run(ReportKind kind, const MonthlyCounts* monthlyCounts) {
        ReportData data;
        data.monthlyCounts = monthlyCounts;
        data.exceptionalEvents = &events;
        return RunReport(ReportInfoFor(kind), form, {set, data, monthList, program.Path(), ui});
    }

    test::ProgramFolder program;
    MonthlyCounts months;
    ExceptionalEvents events{
        {"2025-01-02 08:00:00 #000001", {"2025-01-02", "08:00:00", "Bypass", "x"}}};
    std::vector<std::string> monthList{"left over"};
    ReportAutomationSet set;
    ProbeForm form;
    test::RecordingReportUi ui;
};

TEST_F(ReportFrameTest, BeforeAnyUploadEveryReportSaysPleaseUpload) {
    for (const ReportInfo& report : kReports) {
        ui.messages.clear();
        EXPECT_EQ(Run(report.kind, nullptr), ReportOutcome::NoUpload);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"please upload data!"});
    }
    EXPECT_TRUE(ui.offeredMonths.empty());
    EXPECT_TRUE(form.steps.empty());
    EXPECT_EQ(ui.shown, nullptr);
    EXPECT_TRUE(set.app.IsEmpty());
}

TEST_F(ReportFrameTest, EmptyMonthTableSaysUploadDataWasNullEvenWithEvents) {
    const MonthlyCounts empty;
    for (const ReportInfo& report : kReports) {
        ui.messages.clear();
        EXPECT_EQ(Run(report.kind, &empty), ReportOutcome::EmptyUpload);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"upload data was null!"});
    }
    EXPECT_TRUE(ui.offeredMonths.empty());
    EXPECT_TRUE(form.steps.empty());
    EXPECT_EQ(ui.shown, nullptr);
}

TEST_F(ReportFrameTest, CancelledMonthEndsSilentlyWithoutWorkbook) {
    ui.cancelMonth = true;
    for (const ReportKind kind : {ReportKind::Compliance, ReportKind::Monthly}) {
        EXPECT_EQ(Run(kind, &months), ReportOutcome::Cancelled);
    }
    EXPECT_TRUE(ui.messages.empty());
    const std::vector<std::string> ascending{"2025-01", "2025-02", "2025-03"};
    EXPECT_EQ(ui.offeredMonths, (std::vector<std::vector<std::string>>{ascending, ascending}));
    EXPECT_EQ(monthList, ascending); // rebuilt, nothing left over
    EXPECT_TRUE(form.steps.empty());
    EXPECT_EQ(ui.shown, nullptr);
    EXPECT_TRUE(set.app.IsEmpty());
}

TEST_F(ReportFrameTest, OnlyTheMonthReportsAskForAMonth) {
    for (const ReportInfo& report : kReports) {
        ui.offeredMonths.clear();
        ASSERT_EQ(Run(report.kind, &months), ReportOutcome::Shown) << report.handler;
        EXPECT_EQ(ui.offeredMonths.size(), report.asksForMonth ? 1U : 0U) << report.handler;
        EXPECT_EQ(form.month, report.asksForMonth ? "2025-03" : "") << report.handler;
    }
}

TEST_F(ReportFrameTest, MonthOutsideTheTableIsRefused) {
    ui.month = "2024-12";
    EXPECT_EQ(Run(ReportKind::Monthly, &months), ReportOutcome::UnknownMonth);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_NE(ui.messages[0].find("2024-12"), std::string::npos);
    EXPECT_TRUE(form.steps.empty());
    EXPECT_EQ(ui.shown, nullptr);
}

TEST_F(ReportFrameTest, EngineThatCannotStartSaysCreateExcelServiceFalse) {
    ui.workFolder = program.PathOf("no such folder");
    EXPECT_EQ(Run(ReportKind::Cumulative, &months), ReportOutcome::EngineFailed);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"create Excel service false!"});
    EXPECT_TRUE(form.steps.empty());
    EXPECT_EQ(ui.shown, nullptr);
}

TEST_F(ReportFrameTest, MissingTemplateEndsWithAMessageNamingFileAndReason) {
    test::ProgramFolder emptyProgram;
    ReportData data;
    data.monthlyCounts = &months;
    const ReportInfo& report = ReportInfoFor(ReportKind::Exceptional);
    EXPECT_EQ(RunReport(report, form, {set, data, monthList, emptyProgram.Path(), ui}),
              ReportOutcome::Failed);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_NE(ui.messages[0].find(emptyProgram.Path() + "/Exceptional Interlock Events.xls"),
              std::string::npos)
        << ui.messages[0];
    EXPECT_NE(ui.messages[0].find("does not exist"), std::string::npos) << ui.messages[0];
    EXPECT_TRUE(form.steps.empty());
    EXPECT_EQ(ui.shown, nullptr);
    EXPECT_TRUE(set.app.IsEmpty());
    EXPECT_TRUE(set.workbook.IsEmpty());
}

TEST_F(ReportFrameTest, ErrorWhileBuildingEndsWithItsMessage) {
    form.overlap = true;
    EXPECT_EQ(Run(ReportKind::Cumulative, &months), ReportOutcome::Failed);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_NE(ui.messages[0].find("B1:D1"), std::string::npos) << ui.messages[0];
    EXPECT_EQ(ui.shown, nullptr);
    EXPECT_TRUE(set.app.IsEmpty());
    EXPECT_TRUE(set.sheet.IsEmpty());
}

TEST_F(ReportFrameTest, BuildsFormatsGridsReleasesAndShows) {
    for (const ReportInfo& report : kReports) {
        form.steps.clear();
        ASSERT_EQ(Run(report.kind, &months), ReportOutcome::Shown) << report.handler;
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(form.steps, (std::vector<std::string>{"body", "fonts", "grid"}));
        // The used area: wrapped, left, centred, Times New Roman at the report's base size.
        EXPECT_EQ(form.baseBeforeBlockFonts.fontName, "Times New Roman");
        EXPECT_EQ(form.baseBeforeBlockFonts.fontSize, report.baseFontSize);
        EXPECT_EQ(form.baseBeforeBlockFonts.bold, report.baseFontBold);
        EXPECT_TRUE(form.baseBeforeBlockFonts.wrap);
        EXPECT_EQ(form.baseBeforeBlockFonts.horizontal, HorizontalAlign::Left);
        EXPECT_EQ(form.baseBeforeBlockFonts.vertical, VerticalAlign::Center);

        ASSERT_NE(ui.shown, nullptr);
        EXPECT_EQ(ui.shownReport, &report);
        ASSERT_EQ(ui.shown->SheetCount(), 2);
        const WorksheetModel& sheet = *ui.shown->Sheet(1);
        EXPECT_EQ(sheet.Name(), report.sheetName);
        EXPECT_EQ(sheet.FormatAt({1, 1}).fontSize, 16);
        for (const CellPos cell : {CellPos{3, 2}, CellPos{3, 3}, CellPos{4, 2}, CellPos{4, 3}}) {
            const CellFormat format = sheet.FormatAt(cell);
            EXPECT_EQ(format.top, BorderWeight::Thin);
            EXPECT_EQ(format.bottom, BorderWeight::Thin);
            EXPECT_EQ(format.left, BorderWeight::Thin);
            EXPECT_EQ(format.right, BorderWeight::Thin);
        }
        EXPECT_EQ(sheet.FormatAt({5, 3}).top, BorderWeight::None);
        // Released: all but the range, which keeps the last cell's block.
        EXPECT_TRUE(set.app.IsEmpty());
        EXPECT_TRUE(set.workbooks.IsEmpty());
        EXPECT_TRUE(set.workbook.IsEmpty());
        EXPECT_TRUE(set.sheets.IsEmpty());
        EXPECT_TRUE(set.sheet.IsEmpty());
        EXPECT_FALSE(set.range.IsEmpty());
    }
}

TEST_F(ReportFrameTest, ShownWorkbookExportsAsXlsx) {
    QTemporaryDir out;
    ui.exportPath = QDir(out.path()).filePath("r.xlsx").toStdString();
    ASSERT_EQ(Run(ReportKind::Exceptional, &months), ReportOutcome::Shown);
    EXPECT_TRUE(ui.exportResult.ok()) << ui.exportResult.error;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(ui.exportPath)));
}

TEST(ReportConstantsTest, TheFourReports) {
    struct Case {
        int command;
        std::string_view handler, templateFile, sheetName;
        bool asksForMonth;
    };
    const Case cases[] = {
        {32775, "OnExceptionalEvents", "Exceptional Interlock Events.xls",
         "Exceptional Interlock Events", false},
        {32777, "OnMonthlySummary", "Montyly Summary Report.xls", "Montyly Summary", true},
        {32778, "OnCumulativeMonthlySummary", "Cumulative Montyly Summary Report.xls",
         "Cumulative Montyly Summary", false},
        {32780, "OnComplianceAssessment", "Compliance Assessment Reports.xls",
         "Compliance Assessment", true},
    };
    for (const Case& c : cases) {
        const ReportInfo* report = FindReportByCommand(c.command);
        ASSERT_NE(report, nullptr) << c.command;
        EXPECT_EQ(report->handler, c.handler);
        EXPECT_EQ(report->templateFile, c.templateFile);
        EXPECT_EQ(report->sheetName, c.sheetName);
        EXPECT_EQ(report->asksForMonth, c.asksForMonth);
        EXPECT_EQ(&ReportInfoFor(report->kind), report);
    }
    EXPECT_EQ(FindReportByCommand(32776), nullptr);
}

TEST(CellNameTest, ColumnLetterAndRow) {
    EXPECT_EQ(CellName(1, 1), "A1");
    EXPECT_EQ(CellName(17, 4), "Q4");
    EXPECT_EQ(CellName(26, 130), "Z130");
}

TEST(TemplatePathTest, ProgramFolderWithItsSeparatorThenTheFile) {
    EXPECT_EQ(TemplatePath("/opt/pelmar41", "Compliance Assessment Reports.xls"),
              "/opt/pelmar41/Compliance Assessment Reports.xls");
    EXPECT_EQ(TemplatePath("/opt/pelmar41/", "a.xls"), "/opt/pelmar41/a.xls");
}

} // namespace
} // namespace pelmar41
