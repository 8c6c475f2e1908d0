// The report frame: its checks and messages in order, the workbook it starts from the template,
// the finishing format, the grid and the release of the handles.
#include "reports/engine/ReportFrame.h"

#include "reports/engine/SheetLayout.h"
#include "reports/forms/ReportRegistry.h"
#include "tests/TableKeys.h"
#include "tests/engine/RecordingReportUi.h"
#include "tests/engine/TemplateFiles.h"
#include "tests/engine/XlsxDump.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pelmar41 {
namespace {

// A report body that records what the frame asks of it and when.
class ProbeForm : public ReportForm {
public:
    // The body records that it ran and the month it was given as text, or "" when none was given.
    // It then builds a fixed body: a title merged over A1:B1, text at row 1 column 1 (A1) and at
    // row 4 column 3 (C4).
    void BuildBody(ReportSheet& sheet, const ReportInput& input) override {
        steps.push_back("body");
        month = input.month ? MonthText(*input.month) : std::string();
        // The two extra blocks share B1 and C1. The build-error test expects the message to name
        // B1:D1, the second of them.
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
        // The title block becomes bold and 16 points; the build test later finds size 16 at (1,1).
        sheet.SetBlockFont("A1", "B1", kReportFontName, true, 16);
    }
    void GridBlocks(ReportSheet& sheet) override {
        steps.push_back("grid");
        // B3:C4 covers rows 3–4 and columns 2–3, the four cells the build test expects to be
        // boxed, with C5 below left bare.
        sheet.GridBlock("B3", "C4");
    }
    static const WorksheetModel& Model(ReportSheet& sheet) {
        // The model is reached through the automation set's workbook handle; sheet 1 is the sheet
        // the body writes.
        return *sheet.Set().workbook.Model()->Sheet(1);
    }

    bool overlap = false;
    // The names of the calls in the order they came, used to check the order body, fonts, grid.
    std::vector<std::string> steps;
    std::string month;
    CellFormat baseBeforeBlockFonts;
};

class ReportFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every registered report's template name is written with the same plain template, so any
        // report kind can start its workbook from this folder.
        for (const ReportEntry& report : Reports()) {
            ASSERT_TRUE(
                program.Write(std::string(report.frame.templateFile), test::kPlainTemplate));
        }
        // Three months in ascending order, each with empty counts. A month report that takes the
        // script's default gets the last one, "2025-03".
        months = {{test::Month("2025-01"), {}},
                  {test::Month("2025-02"), {}},
                  {test::Month("2025-03"), {}}};
    }
    ReportOutcome Run(ReportKind kind, const MonthlyCounts* monthlyCounts) {
        ReportData data;
        data.monthlyCounts = monthlyCounts;
        data.exceptionalEvents = &events;
        // Only the frame comes from the registry; the body is always the probe, so every report
        // kind runs the same body. monthList starts as {"left over"}, which shows whether the
        // frame rebuilds it.
        return RunReport(ReportFor(kind).frame, form, {set, data, monthList, program.Path(), ui});
    }

    test::ProgramFolder program;
    MonthlyCounts months;
    ExceptionalEvents events{test::Row("2025-01-02", "08:00:00", "Bypass", "x")};
    std::vector<std::string> monthList{"left over"};
    ReportAutomationSet set;
    ProbeForm form;
    test::RecordingReportUi ui;
};

// What stops a report before anything is built: its outcome and message (none for a cancelled
// month); the body never runs, nothing is shown and no handle is left.
TEST_F(ReportFrameTest, ChecksBeforeBuildingEndWithTheirMessageAndNothingBuilt) {
    // Selects what monthlyCounts points at: null for None, an empty table for Empty, the fixture's
    // three months for Months.
    enum class Data { None, Empty, Months };
    const std::vector<ReportKind> every{ReportKind::Exceptional, ReportKind::Monthly,
                                        ReportKind::Cumulative, ReportKind::Compliance};
    // Only these two kinds ask for a month, so the cases about the month question run on them.
    const std::vector<ReportKind> monthly{ReportKind::Compliance, ReportKind::Monthly};
    const std::vector<std::string> ascending{"2025-01", "2025-02", "2025-03"};
    // This folder gets no templates, so a report started from it cannot find its template file.
    test::ProgramFolder emptyProgram;
    struct Case {
        const char* what;
        std::vector<ReportKind> kinds;
        Data data;
        ReportOutcome outcome;
        std::string message;                   // the one message each run shows ("": none) ...
        std::vector<std::string> messageHolds; // ... or one message holding each of these
        bool cancelMonth;
        std::optional<std::string> month;
        std::string workFolder;
        std::string programFolder;
        // The month lists offered in all, one per run that asks.
        std::vector<std::vector<std::string>> offered;
    };
    // This name in the program folder is never created. Used as the work folder, it makes the
    // engine fail to start.
    const std::string noFolder = program.PathOf("no such folder");
    // The full path the failure message must name: the Exceptional template that emptyProgram
    // lacks.
    const std::string missing = emptyProgram.Path() + "/Exceptional Interlock Events.xls";
    const Case cases[] = {
        {"before any upload",
         every,
         Data::None,
         ReportOutcome::NoUpload,
         "please upload data!",
         {},
         false,
         std::nullopt,
         "",
         "",
         {}},
        {"an empty month table, even with events",
         every,
         Data::Empty,
         ReportOutcome::EmptyUpload,
         "upload data was null!",
         {},
         false,
         std::nullopt,
         "",
         "",
         {}},
        {"the month question cancelled",
         monthly,
         Data::Months,
         ReportOutcome::Cancelled,
         "",
         {},
         true,
         std::nullopt,
         "",
         "",
         {ascending, ascending}},
        {"a month outside the table",
         {ReportKind::Monthly},
         Data::Months,
         ReportOutcome::UnknownMonth,
         "",
         {"2024-12"},
         false,
         "2024-12",
         "",
         "",
         {ascending}},
        {"a text that is no month",
         {ReportKind::Compliance},
         Data::Months,
         ReportOutcome::UnknownMonth,
         "no uploaded data for the month \"2025-1\"",
         {},
         false,
         "2025-1",
         "",
         "",
         {ascending}},
        {"an engine that cannot start",
         {ReportKind::Cumulative},
         Data::Months,
         ReportOutcome::EngineFailed,
         "create Excel service false!",
         {},
         false,
         std::nullopt,
         noFolder,
         "",
         {}},
        {"a missing template",
         {ReportKind::Exceptional},
         Data::Months,
         ReportOutcome::Failed,
         "",
         {missing, "does not exist"},
         false,
         std::nullopt,
         "",
         emptyProgram.Path(),
         {}},
    };
    const MonthlyCounts empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh RecordingReportUi drops the messages and offered lists of the previous case
        // before the new script is set.
        ui = test::RecordingReportUi{};
        ui.cancelMonth = c.cancelMonth;
        ui.month = c.month;
        ui.workFolder = c.workFolder;
        // Reset for each case, so a case that offers months can show that the list was rebuilt
        // rather than appended to.
        monthList = {"left over"};
        ReportData data;
        data.monthlyCounts = c.data == Data::None    ? nullptr
                             : c.data == Data::Empty ? &empty
                                                     : &months;
        data.exceptionalEvents = &events;
        const std::string programFolder =
            c.programFolder.empty() ? program.Path() : c.programFolder;
        for (const ReportKind kind : c.kinds) {
            // Messages are cleared for each kind and compared run by run. offeredMonths is not
            // cleared, so the cancelled case, with two kinds, collects two lists.
            ui.messages.clear();
            EXPECT_EQ(
                RunReport(ReportFor(kind).frame, form, {set, data, monthList, programFolder, ui}),
                c.outcome)
                << ReportFor(kind).name;
            // A case gives either the exact message (none when the month is cancelled) or the
            // parts that the one message must contain.
            if (c.messageHolds.empty()) {
                EXPECT_EQ(ui.messages, c.message.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.message});
            } else {
                ASSERT_EQ(ui.messages.size(), 1U);
                for (const std::string& part : c.messageHolds) {
                    EXPECT_NE(ui.messages[0].find(part), std::string::npos) << ui.messages[0];
                }
            }
        }
        EXPECT_EQ(ui.offeredMonths, c.offered);
        if (!c.offered.empty()) {
            EXPECT_EQ(monthList, ascending); // rebuilt, nothing left over
        }
        // form is shared by every case, so an empty steps list means no case reached the body.
        EXPECT_TRUE(form.steps.empty());
        EXPECT_EQ(ui.shown, nullptr);
        // An early stop leaves the application and workbook handles empty.
        EXPECT_TRUE(set.app.IsEmpty());
        EXPECT_TRUE(set.workbook.IsEmpty());
    }
}

TEST_F(ReportFrameTest, OnlyTheMonthReportsAskForAMonth) {
    for (const ReportEntry& report : Reports()) {
        ui.offeredMonths.clear();
        // With no month scripted, ChooseMonth returns the last offered month, so month reports see
        // "2025-03". The others are given none, and BuildBody overwrites form.month with "".
        ASSERT_EQ(Run(report.kind, &months), ReportOutcome::Shown) << report.name;
        EXPECT_EQ(ui.offeredMonths.size(), report.frame.asksForMonth ? 1U : 0U) << report.name;
        EXPECT_EQ(form.month, report.frame.asksForMonth ? "2025-03" : "") << report.name;
    }
}

TEST_F(ReportFrameTest, ErrorWhileBuildingEndsWithItsMessage) {
    // The overlapping merges stop the build. The run then fails with one message naming the block,
    // shows nothing, and leaves the application and sheet handles empty.
    form.overlap = true;
    EXPECT_EQ(Run(ReportKind::Cumulative, &months), ReportOutcome::Failed);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_NE(ui.messages[0].find("B1:D1"), std::string::npos) << ui.messages[0];
    EXPECT_EQ(ui.shown, nullptr);
    EXPECT_TRUE(set.app.IsEmpty());
    EXPECT_TRUE(set.sheet.IsEmpty());
}

TEST_F(ReportFrameTest, BuildsFormatsGridsReleasesAndShows) {
    for (const ReportEntry& report : Reports()) {
        form.steps.clear();
        ASSERT_EQ(Run(report.kind, &months), ReportOutcome::Shown) << report.name;
        EXPECT_TRUE(ui.messages.empty());
        // steps is cleared per report, so each run must call the body, the fonts and the grid
        // exactly once, in that order.
        EXPECT_EQ(form.steps, (std::vector<std::string>{"body", "fonts", "grid"}));
        // The used area: wrapped, left, centred, Times New Roman at the report's base size.
        EXPECT_EQ(form.baseBeforeBlockFonts.fontName, "Times New Roman");
        EXPECT_EQ(form.baseBeforeBlockFonts.fontSize, report.frame.baseFontSize);
        EXPECT_EQ(form.baseBeforeBlockFonts.bold, report.frame.baseFontBold);
        EXPECT_TRUE(form.baseBeforeBlockFonts.wrap);
        EXPECT_EQ(form.baseBeforeBlockFonts.horizontal, HorizontalAlign::Left);
        EXPECT_EQ(form.baseBeforeBlockFonts.vertical, VerticalAlign::Center);

        ASSERT_NE(ui.shown, nullptr);
        EXPECT_EQ(ui.shownReport, &report.frame);
        // The shown model has two sheets; sheet 1 carries the report's sheet name and what the
        // body built.
        ASSERT_EQ(ui.shown->SheetCount(), 2);
        const WorksheetModel& sheet = *ui.shown->Sheet(1);
        EXPECT_EQ(sheet.Name(), report.frame.sheetName);
        EXPECT_EQ(sheet.FormatAt({1, 1}).fontSize, 16);
        for (const CellPos cell : {CellPos{3, 2}, CellPos{3, 3}, CellPos{4, 2}, CellPos{4, 3}}) {
            const CellFormat format = sheet.FormatAt(cell);
            EXPECT_EQ(format.top, BorderWeight::Thin);
            EXPECT_EQ(format.bottom, BorderWeight::Thin);
            EXPECT_EQ(format.left, BorderWeight::Thin);
            EXPECT_EQ(format.right, BorderWeight::Thin);
        }
        // C5, just below the grid, has no top border, so the grid stops at row 4.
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
    // Setting exportPath makes ShowWorkbook write the shown model as xlsx, so the file can be read
    // back and checked.
    ui.exportPath = QDir(out.path()).filePath("r.xlsx").toStdString();
    ASSERT_EQ(Run(ReportKind::Exceptional, &months), ReportOutcome::Shown);
    ASSERT_TRUE(ui.exportResult.ok()) << ui.exportResult.error;
    // The file holds what the frame and the body built: sheets, texts, merge, fonts and grid.
    const test::DumpedWorkbook book = test::ReadXlsx(ui.exportPath);
    ASSERT_TRUE(book.error.empty()) << book.error;
    ASSERT_EQ(book.sheets.size(), 1U); // the template's blank sheet is left out
    const test::DumpedSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, "Exceptional Interlock Events");
    // Texts are keyed by address: (1,1) is A1 and (4,3) is C4.
    EXPECT_EQ(sheet.Texts(), (std::map<std::string, std::string>{{"A1", "title"}, {"C4", "x"}}));
    EXPECT_EQ(sheet.merges, std::vector<std::string>{"A1:B1"});
    const test::DumpedCell* title = sheet.Cell("A1");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fontName, "Times New Roman");
    EXPECT_EQ(title->fontSize, 16);
    EXPECT_TRUE(title->bold);
    for (const char* address : {"B3", "C3", "B4", "C4"}) {
        const test::DumpedCell* cell = sheet.Cell(address);
        ASSERT_NE(cell, nullptr) << address;
        EXPECT_TRUE(cell->Boxed()) << address;
    }
    const test::DumpedCell* below = sheet.Cell("C5");
    // C5 may be missing from the file or present without a top border; either way the grid ends at
    // row 4.
    EXPECT_TRUE(below == nullptr || below->top.empty());
}

// The menu's order, with the command id the view gives each report.
TEST(ReportRegistryTest, MenuOrderAndCommandIds) {
    // The ids do not follow menu order, and 32776 and 32779 fall between them without a report,
    // which the next test checks.
    const std::pair<ReportKind, int> menu[] = {
        {ReportKind::Exceptional, 32775},
        {ReportKind::Compliance, 32780},
        {ReportKind::Monthly, 32777},
        {ReportKind::Cumulative, 32778},
    };
    ASSERT_EQ(Reports().size(), std::size(menu));
    for (std::size_t i = 0; i < std::size(menu); ++i) {
        EXPECT_EQ(Reports()[i].kind, menu[i].first) << i;
        EXPECT_EQ(Reports()[i].commandId, menu[i].second) << i;
    }
}

// Every way of finding a report (command id, command-line name, kind) reaches its own row, and
// nothing else is found: no two reports share an id, a name or a kind.
TEST(ReportRegistryTest, EachReportIsFoundByItsIdNameAndKindAlone) {
    std::set<int> ids;
    std::set<std::string_view> names;
    std::set<ReportKind> kinds;
    std::string joined;
    for (const ReportEntry& report : Reports()) {
        SCOPED_TRACE(report.name);
        // insert(...).second is false when the value was already seen, so any duplicate id, name
        // or kind fails here.
        EXPECT_TRUE(ids.insert(report.commandId).second);
        EXPECT_TRUE(names.insert(report.name).second);
        EXPECT_TRUE(kinds.insert(report.kind).second);
        // The lookups are compared by address, so each must return the registry's own entry and
        // not a copy.
        EXPECT_EQ(ReportForCommand(report.commandId), &report);
        EXPECT_EQ(ReportNamed(report.name), &report);
        EXPECT_EQ(&ReportFor(report.kind), &report);
        // A word to type after `pelmar41 report`, other than the "all" of every report.
        EXPECT_FALSE(report.name.empty());
        // Only the lowercase letters a–z are allowed, so a capital or a trailing space makes a
        // name invalid.
        EXPECT_EQ(report.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"),
                  std::string_view::npos);
        EXPECT_NE(report.name, "all");
        EXPECT_FALSE(report.menuText.empty());
        EXPECT_NE(report.makeForm(), nullptr);
        // Builds the expected "a|b|…" in registry order, to compare with ReportNames("|").
        joined += (joined.empty() ? "" : "|") + std::string(report.name);
    }
    EXPECT_EQ(ReportNames("|"), joined);
    // Zero and the unused ids between the real ones must find nothing.
    for (const int other : {0, 32776, 32779, 32781}) {
        EXPECT_EQ(ReportForCommand(other), nullptr) << other;
    }
    // Lookup is exact: the empty name, "all", another case, a prefix and a trailing space all
    // miss.
    for (const std::string_view other : {"", "all", "Monthly", "month", "monthly "}) {
        EXPECT_EQ(ReportNamed(other), nullptr) << other;
    }
}

// Each report has a template of its own beside the program, which the template reader reads.
TEST(ReportRegistryTest, EveryTemplateIsPresentAndReadable) {
    std::set<std::string_view> files;
    for (const ReportEntry& report : Reports()) {
        SCOPED_TRACE(report.name);
        // No two reports may share a template file.
        EXPECT_TRUE(files.insert(report.frame.templateFile).second);
        const TemplateReadResult read =
            ReadWorkbookTemplate(TemplatePath(PELMAR41_BIN_DIR, report.frame.templateFile));
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_FALSE(read.sheets.empty());
        EXPECT_FALSE(report.frame.sheetName.empty());
    }
}

TEST(CellNameTest, ColumnLetterAndRow) {
    // Arguments are column then row: column 17 is Q and 26 is Z, so only one-letter columns are
    // covered.
    EXPECT_EQ(CellName(1, 1), "A1");
    EXPECT_EQ(CellName(17, 4), "Q4");
    EXPECT_EQ(CellName(26, 130), "Z130");
}

TEST(TemplatePathTest, ProgramFolderWithItsSeparatorThenTheFile) {
    EXPECT_EQ(TemplatePath("/opt/pelmar41", "Compliance Assessment Reports.xls"),
              "/opt/pelmar41/Compliance Assessment Reports.xls");
    // A separator is added only when the folder lacks one, so both spellings give a single slash.
    EXPECT_EQ(TemplatePath("/opt/pelmar41/", "a.xls"), "/opt/pelmar41/a.xls");
}

} // namespace
} // namespace pelmar41
