// The reports of one uploaded log, built by the window's report commands and by
// `pelmar41 report`, are the same workbooks; the command line's errors are clear.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "reports/engine/DesktopViewer.h"
#include "reports/engine/XlsxExport.h"
#include "reports/forms/ReportRegistry.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/engine/XlsxDump.h"
#include "tests/forms/CliRun.h"
#include "tools/SimLog.h"
#include "history/catalogue/ClientDetailsStore.h"
#include "upload/link/LogFiles.h"
#include "upload/link/UploadGlobals.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/LogTextReader.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace pelmar41::test {
namespace {

// A log text as an upload shows it: banner, header, then one line per event record.
std::string DemoLogText() {
    // A simulated log from seed 41, three months at five events a day, so the tables hold three
    // months and the month reports have a last month to preselect.
    sim::LogPlan plan;
    plan.seed = 41;
    plan.months = 3;
    plan.eventsPerDay = 5;
    std::string text = sim::Banner(false);
    for (const std::string& block : sim::GenerateBlocks(plan)) {
        // Blocks starting with 'C' go in whole; every other block keeps its first 24 characters
        // and takes a fixed reading and CRLF in place of the rest, so every event line carries the
        // same data.
        if (block.front() == 'C') {
            text += block;
        } else {
            text += block.substr(0, 24) + "0.023mg/L +23.5C\r\n";
        }
    }
    return text;
}

// Two sheets count as the same when name, merged blocks and texts agree and every cell has the
// same font, underline, four borders and wrap; cell counts are compared first so that finding each
// window cell in the command line's sheet covers both sheets.
void ExpectSameSheet(const DumpedSheet& gui, const DumpedSheet& cli) {
    EXPECT_EQ(gui.name, cli.name);
    EXPECT_EQ(gui.merges, cli.merges);
    EXPECT_EQ(gui.Texts(), cli.Texts());
    ASSERT_EQ(gui.cells.size(), cli.cells.size());
    for (const auto& [address, cell] : gui.cells) {
        const DumpedCell* other = cli.Cell(address);
        ASSERT_NE(other, nullptr) << address;
        EXPECT_EQ(std::tie(cell.fontName, cell.fontSize, cell.bold, cell.underline, cell.top,
                           cell.bottom, cell.left, cell.right, cell.wrap),
                  std::tie(other->fontName, other->fontSize, other->bold, other->underline,
                           other->top, other->bottom, other->left, other->right, other->wrap))
            << address;
    }
}

class ReportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The file name matches the serial number that later tests expect in output names, footers
        // and the suggested save name.
        logPath = folder.filePath(QStringLiteral("P41A00000012345.txt"));
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        const std::string text = DemoLogText();
        // The demo text is written once per test into the fixture's temporary folder; each test
        // reads it back from logPath.
        log.write(text.data(), static_cast<qint64>(text.size()));
    }

    QTemporaryDir folder;
    QString logPath;
};

struct ReportCommand {
    const char* name; // on the command line
    ReportKind kind;
};

TEST_F(ReportCommandsTest, CommandLineAndWindowBuildTheSameReports) {
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    const LogTextContents contents = ReadLogText(text.toStdString());
    // Three months, as DemoLogText plans them.
    ASSERT_EQ(contents.tables.monthlyCounts.size(), 3U);

    // The log as Ctrl+O opens it: its serial number goes into the forms, as on the command line.
    LogSnapshot::Replace(text.toStdString(), contents.serialNo);
    // The view gets the same tables, first line and serial number that the command line reads from
    // the log file.
    CTavrinView view;
    view.SetReportTables(std::make_shared<const ReportTables>(contents.tables),
                         contents.uploadFirstLine, contents.serialNo);
    RecordingPresenter messages(view);
    // The month dialog is answered as the agent would: OK on the preselected (last) month.
    ModalWatcher okOnMonth([](QWidget& modal) {
        auto* ok = modal.findChild<QPushButton*>(QStringLiteral("IDOK"));
        ASSERT_NE(ok, nullptr);
        ok->click();
    });

    const ReportCommand commands[] = {
        {"exceptional", ReportKind::Exceptional},
        {"compliance", ReportKind::Compliance},
        {"monthly", ReportKind::Monthly},
        {"cumulative", ReportKind::Cumulative},
    };
    int monthDialogs = 0;
    for (const ReportCommand& command : commands) {
        SCOPED_TRACE(command.name);
        // Each report goes to its own file, for example exceptional-cli.xlsx, so no run overwrites
        // another's workbook.
        const QString cliPath = folder.filePath(QString::fromLatin1(command.name) + "-cli.xlsx");
        const CliRun cli =
            RunCli({QStringLiteral("report"), QString::fromLatin1(command.name),
                    QStringLiteral("--log"), logPath, QStringLiteral("--out"), cliPath});
        // A successful command line run writes the workbook's path and a newline to standard
        // output.
        ASSERT_EQ(cli.exitCode, 0) << cli.err;
        EXPECT_EQ(cli.out, cliPath.toStdString() + "\n");

        const std::string guiPath =
            folder.filePath(QString::fromLatin1(command.name) + "-gui.xlsx").toStdString();
        bool shown = false;
        // The presenter's report callback receives the workbook the window would show; it must
        // come from this kind's frame in the registry, and is exported to guiPath so both
        // workbooks are read back the same way.
        messages.onReport = [&](const WorkbookModel& workbook, const ReportInfo& report) {
            EXPECT_EQ(&report, &ReportFor(command.kind).frame);
            shown = ExportWorkbookToXlsx(workbook, guiPath).ok();
        };
        // The menu's command id reaches the view's handler.
        EXPECT_TRUE(view.OnCmdMsg(ReportFor(command.kind).commandId, CCmdTarget::Call::Execute));
        // shown is set only when the callback ran and its export succeeded.
        ASSERT_TRUE(shown);
        EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();

        const DumpedWorkbook gui = ReadXlsx(guiPath);
        const DumpedWorkbook fromCli = ReadXlsx(cliPath.toStdString());
        ASSERT_TRUE(gui.error.empty() && fromCli.error.empty()) << gui.error << fromCli.error;
        // Only the first sheet of each workbook is compared.
        ExpectSameSheet(gui.sheets.front(), fromCli.sheets.front());
        // Count() grows across the loop, so after the last command it holds the dialogs of all
        // four reports.
        monthDialogs = okOnMonth.Count();
    }
    EXPECT_EQ(monthDialogs, 2); // compliance and monthly asked for the month
}

// The Reports menu fills the forms' lines with what the history keeps for the log's interlock.
TEST_F(ReportCommandsTest, TheMenuFillsTheFormsWithTheClientsDetailsTheHistoryKeeps) {
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string text = log.readAll().toStdString();
    const LogTextContents contents = ReadLogText(text);
    // History goes to a data folder inside the fixture's temporary folder, and the client's
    // details are saved there under the log's serial number; an empty returned text counts as
    // success here.
    const std::filesystem::path dataFolder = folder.filePath(QStringLiteral("data")).toStdString();
    SetDataFolder(dataFolder);
    // Only the driver and date of birth are known; the other client fields stay unset.
    ClientDetails client;
    client[ClientField::Driver] = "Menu Driver";
    client[ClientField::Born] = "1980-12-31";
    ASSERT_EQ(
        SaveClientDetails(SqliteLocation{dataFolder / "history.sqlite"}, contents.serialNo, client),
        "");
    CTavrinView view;
    view.SetReportTables(std::make_shared<const ReportTables>(contents.tables),
                         contents.uploadFirstLine, contents.serialNo);
    // The log snapshot carries the same serial number the details were saved under.
    LogSnapshot::Replace(text, contents.serialNo);
    RecordingPresenter messages(view);
    ModalWatcher okOnMonth([](QWidget& modal) {
        auto* ok = modal.findChild<QPushButton*>(QStringLiteral("IDOK"));
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    const std::string path = folder.filePath(QStringLiteral("compliance.xlsx")).toStdString();
    bool shown = false;
    messages.onReport = [&](const WorkbookModel& workbook, const ReportInfo&) {
        shown = ExportWorkbookToXlsx(workbook, path).ok();
    };
    EXPECT_TRUE(
        view.OnCmdMsg(ReportFor(ReportKind::Compliance).commandId, CCmdTarget::Call::Execute));
    // The data folder is reset before the assertions, so a failing one does not leave later tests
    // reading this test's history.
    SetDataFolder({});
    ASSERT_TRUE(shown);
    const DumpedWorkbook book = ReadXlsx(path);
    ASSERT_TRUE(book.error.empty()) << book.error;
    // C4 and C6 show the saved driver and birth date.
    EXPECT_EQ(book.sheets.front().Text("C4"), "Menu Driver");
    EXPECT_EQ(book.sheets.front().Text("C6"), "1980-12-31");
    EXPECT_EQ(book.sheets.front().Text("C5"), " "); // not known: the blank line
}

TEST_F(ReportCommandsTest, CommandLineMonthChoiceAndErrors) {
    const QString out = folder.filePath(QStringLiteral("report.xlsx"));
    // A log with only a banner line and no event records, used to reach the "upload data was
    // null!" failure.
    const QString emptyLog = folder.filePath(QStringLiteral("empty.txt"));
    {
        QFile empty(emptyLog);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.write("A no events here\r\n");
    }
    struct Case {
        QStringList arguments;
        int exitCode;
        std::string message; // part of standard error
    };
    // Exit status 1 marks a run that failed on its inputs (a month not in the log, a log with no
    // events, a missing log, a missing output folder); status 2 marks arguments that cannot be
    // used (an unknown report, no --out, an unknown option); each message names the offending
    // part.
    const Case cases[] = {
        {{"monthly", "--log", logPath, "--month", "2025-02", "--out", out}, 0, ""},
        {{"monthly", "--log", logPath, "--month", "2031-07", "--out", out}, 1, "2031-07"},
        {{"compliance", "--log", emptyLog, "--out", out}, 1, "upload data was null!"},
        {{"cumulative", "--log", folder.filePath("missing.txt"), "--out", out}, 1, "missing.txt"},
        {{"cumulative", "--log", logPath, "--out", folder.filePath("no/such/dir/r.xlsx")},
         1,
         "r.xlsx"},
        {{"weekly", "--log", logPath, "--out", out}, 2, "weekly"},
        {{"monthly", "--log", logPath}, 2, "--out"},
        {{"monthly", "--log", logPath, "--out", out, "--colour"}, 2, "--colour"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments.join(' ').toStdString());
        // The output is removed before each run, so the existence check below speaks only of this
        // run's file.
        QFile::remove(out);
        const CliRun run = RunCli(QStringList{QStringLiteral("report")} + test.arguments);
        EXPECT_EQ(run.exitCode, test.exitCode) << run.err;
        EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
        // A workbook is written only when the run exits with 0.
        EXPECT_EQ(QFile::exists(out), test.exitCode == 0);
    }
    // --month picks that month's days.
    const CliRun run =
        RunCli({"report", "monthly", "--log", logPath, "--month", "2025-02", "--out", out});
    ASSERT_EQ(run.exitCode, 0);
    const DumpedWorkbook book = ReadXlsx(out.toStdString());
    ASSERT_TRUE(book.error.empty()) << book.error;
    // February 2025 has 28 days, filling rows 14 to 41 of column A (41 - 14 + 1 = 28), and the
    // total row follows at A43.
    EXPECT_EQ(book.sheets.front().Text("A14"), "2025-02-01");
    EXPECT_EQ(book.sheets.front().Text("A41"), "2025-02-28");
    EXPECT_EQ(book.sheets.front().Text("A43"), "Total:\t");
}

// `pelmar41 report all` without --month: the month reports are the last month's, the others cover
// the whole log; each file is named, and its page footer filled in, with the report's period.
TEST_F(ReportCommandsTest, AllNamesAndFootsEachWorkbookWithItsPeriod) {
    const QString out = folder.filePath(QStringLiteral("all"));
    // Today's date is taken before and after the run, so a run that crosses midnight still matches
    // the footer's date.
    const QString dayBefore = QDate::currentDate().toString(Qt::ISODate);
    const CliRun run = RunCli({"report", "all", "--log", logPath, "--out", out});
    const QString dayAfter = QDate::currentDate().toString(Qt::ISODate);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    struct Expected {
        const char* name;
        QString period;
    };
    // The month reports cover only March, the log's last month; the others cover all three months.
    const Expected expected[] = {
        {"exceptional", "2025-01 to 2025-03"},
        {"compliance", "2025-03"},
        {"monthly", "2025-03"},
        {"cumulative", "2025-01 to 2025-03"},
    };
    QStringList names;
    for (const Expected& report : expected) {
        SCOPED_TRACE(report.name);
        // The name joins serial, report and period, with the period's spaces turned into hyphens:
        // "2025-01 to 2025-03" gives P41A00000012345-exceptional-2025-01-to-2025-03.xlsx.
        const QString name =
            QStringLiteral("P41A00000012345-%1-%2.xlsx")
                .arg(QLatin1String(report.name), QString(report.period).replace(' ', '-'));
        names << name;
        const std::string path = QDir(out).filePath(name).toStdString();
        // Each file's path, followed by a newline, must appear in standard output.
        EXPECT_NE(run.out.find(path + "\n"), std::string::npos) << run.out;
        const DumpedWorkbook book = ReadXlsx(path);
        ASSERT_TRUE(book.error.empty()) << book.error;
        ASSERT_EQ(book.sheets.size(), 1U);
        const std::vector<std::string>& footer = book.sheets.front().page.footerParts;
        // Three footer parts: serial number, period, and the date made with page fields, where &P
        // and &N are the spreadsheet footer codes for page number and page count.
        ASSERT_EQ(footer.size(), 3U);
        EXPECT_EQ(footer[0], "Interlock S/N: P41A00000012345");
        EXPECT_EQ(footer[1], ("Period: " + report.period).toStdString());
        const auto made = [](const QString& day) {
            return ("Made " + day + "    Page &P of &N").toStdString();
        };
        EXPECT_TRUE(footer[2] == made(dayBefore) || footer[2] == made(dayAfter)) << footer[2];
    }
    names.sort();
    // Hidden files are listed too, so a leftover temporary file would make the sorted lists
    // differ; the folder must hold exactly the four workbooks.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
}

TEST_F(ReportCommandsTest, WindowReportsBeforeAnUploadOrWithoutAMonthBuildNothing) {
    CTavrinView view;
    RecordingPresenter messages(view);
    int shown = 0;
    messages.onReport = [&](const WorkbookModel&, const ReportInfo&) { ++shown; };
    // With no tables set, every report command refuses; four messages are expected, one for each
    // command run.
    for (const ReportEntry& report : Reports()) {
        view.OnCmdMsg(report.commandId, CCmdTarget::Call::Execute);
    }
    EXPECT_EQ(messages.Messages(), QStringList(4, QStringLiteral("please upload data!")));

    // Cancel in the month dialog: no workbook, no message.
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    view.SetReportTables(
        std::make_shared<const ReportTables>(ReadLogText(log.readAll().toStdString()).tables));
    messages.Clear();
    // This watcher gets no answer of its own; it counts the two month dialogs, which here end
    // without a workbook or a message.
    ModalWatcher cancel;
    view.OnMonthlySummary();
    view.OnComplianceAssessment();
    EXPECT_EQ(cancel.Count(), 2);
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_EQ(shown, 0);
}

// With no application on the desktop to show a report, the agent may save it as a file.
TEST_F(ReportCommandsTest, WithoutASpreadsheetApplicationTheReportCanBeSaved) {
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string text = log.readAll().toStdString();
    const LogTextContents contents = ReadLogText(text);
    LogSnapshot::Replace(text, contents.serialNo);
    CTavrinView view;
    view.SetReportTables(std::make_shared<const ReportTables>(contents.tables));
    // The name offered: the interlock, the report and the months it covers.
    const QString suggestedName =
        QString::fromStdString("P41A00000012345 Cumulative Monthly Summary " +
                               MonthText(contents.tables.monthlyCounts.begin()->first) + " to " +
                               MonthText(contents.tables.monthlyCounts.rbegin()->first) + ".xlsx");
    const QByteArray path = qgetenv("PATH");
    const QByteArray tmp = qgetenv("TMPDIR");
    const QString work = folder.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    // With PATH pointing at the temporary folder no viewer can be found, and TMPDIR sends the
    // exported workbooks to the work folder, where the test counts what stays.
    qputenv("PATH", folder.path().toLocal8Bit()); // nothing here opens .xlsx files
    qputenv("TMPDIR", work.toLocal8Bit());
    RecordingPresenter messages(view);

    const QString saved = folder.filePath(QStringLiteral("saved.xlsx"));
    const QString pdf = folder.filePath(QStringLiteral("saved.pdf"));
    // Three runs of the same report: the save dialog is cancelled, a workbook is saved, then a PDF
    // is asked for.
    for (const QString& choice : {QString(), saved, pdf}) {
        ModalWatcher answer([&](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
            ASSERT_FALSE(dialog->selectedFiles().isEmpty());
            // The dialog must preselect the suggested name and offer PDF among its filters.
            EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).fileName(), suggestedName);
            EXPECT_TRUE(dialog->nameFilters().contains(QStringLiteral("PDF document (*.pdf)")));
            if (!choice.isEmpty()) {
                pelmar41::test::ChooseFileAndAccept(*dialog, choice);
            } else {
                dialog->reject();
            }
        });
        view.OnCumulativeMonthlySummary();
        EXPECT_EQ(answer.Count(), 1);
        // The exported file does not stay behind in the work folder, unless the PDF could not be
        // made from it (there is no LibreOffice on this PATH).
        EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), choice == pdf ? 1 : 0)
            << QDir(work).entryList().join(' ').toStdString();
    }
    // The PDF choice leaves no file at the chosen path.
    EXPECT_FALSE(QFile::exists(pdf));
    // PATH and TMPDIR are restored for the tests that follow.
    qputenv("PATH", path);
    qputenv("TMPDIR", tmp);

    // Each time the agent is told why first.
    const QString why =
        QStringLiteral("No application on this computer can show the report (an .xlsx workbook).\n"
                       "Choose where to save it, as a workbook or as a PDF; you can open it later "
                       "on another computer.");
    const QStringList said = messages.Messages();
    // Five messages: the reason before each of the three dialogs, where the workbook was saved
    // after the second, and what failed after the PDF attempt.
    ASSERT_EQ(said.size(), 5);
    EXPECT_EQ(said.mid(0, 3),
              (QStringList{why, why, QStringLiteral("report saved to \"") + saved + "\""}));
    EXPECT_EQ(said[3], why);
    // A PDF needs LibreOffice: the message says what to install and where the workbook is kept.
    EXPECT_TRUE(said[4].contains(QStringLiteral("apt-get install libreoffice-calc)")))
        << said[4].toStdString();
    EXPECT_TRUE(said[4].contains(QStringLiteral("The workbook is kept in")))
        << said[4].toStdString();
    const DumpedWorkbook book = ReadXlsx(saved.toStdString());
    ASSERT_TRUE(book.error.empty()) << book.error;
    // The saved file is the cumulative report, under its sheet name as written.
    EXPECT_EQ(book.sheets.front().name, "Cumulative Montyly Summary");
}

// A spreadsheet application that is installed but fails (LibreOffice without its window) does not
// show the report: the agent is told what happened and may save it; one that hands the report on
// leaves the window quiet.
TEST_F(ReportCommandsTest, AReportTheViewerFailsOnIsOfferedForSaving) {
    struct Case {
        const char* name;
        const char* soffice; // the stand-in's script
        QString message;     // "" for none
    };
    const QString choose = QStringLiteral(
        "\nChoose where to save it, as a workbook or as a PDF; you can open it later "
        "on another computer.");
    const Case cases[] = {
        {"fails at once", "echo 'Unspecified Application Error' >&2\nexit 1",
         QStringLiteral("The spreadsheet application could not show the report: soffice ended "
                        "with exit status 1 (\"Unspecified Application Error\").") +
             choose},
        {"hands the report to its running instance", "exit 0", QString()},
    };
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const LogTextContents contents = ReadLogText(log.readAll().toStdString());
    const QString work = folder.filePath(QStringLiteral("work"));
    const QString applications = folder.filePath(QStringLiteral("applications"));
    ASSERT_TRUE(QDir().mkpath(work) && QDir().mkpath(applications));
    const QByteArray path = qgetenv("PATH");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("PATH", applications.toLocal8Bit());
    qputenv("TMPDIR", work.toLocal8Bit());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString calls = QDir(applications).filePath(QStringLiteral("calls"));
        QFile::remove(calls);
        {
            QFile soffice(QDir(applications).filePath(QStringLiteral("soffice")));
            ASSERT_TRUE(soffice.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The script records its arguments in the calls file, then runs the case's lines; it
            // is made executable for its owner only.
            soffice.write(QStringLiteral("#!/bin/sh\necho \"$*\" > '%1'\n%2\n")
                              .arg(calls, QString::fromUtf8(test.soffice))
                              .toUtf8());
            soffice.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        CTavrinView view;
        view.SetReportTables(std::make_shared<const ReportTables>(contents.tables));
        RecordingPresenter messages(view);
        QStringList dialogs;
        // Every modal is recorded by class name and closed, so an offer to save shows up as a
        // QFileDialog entry.
        ModalWatcher answer([&dialogs](QWidget& modal) {
            dialogs.append(QString::fromUtf8(modal.metaObject()->className()));
            CloseModal(modal);
        });
        view.OnExceptionalEvents();
        // The viewer's end is taken from the event loop; then the offer (if any) is made.
        ASSERT_TRUE(QTest::qWaitFor([] { return WatchedViewerLaunches() == 0; }, 60000));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return test.message.isEmpty() || !dialogs.isEmpty(); }, 60000));
        EXPECT_TRUE(QFile::exists(calls)) << "the stand-in was not started";
        if (test.message.isEmpty()) {
            EXPECT_TRUE(messages.Messages().isEmpty())
                << messages.Messages().join('\n').toStdString();
            EXPECT_TRUE(dialogs.isEmpty());
        } else {
            // A failed viewer gives one message, the failure followed by the invitation to save,
            // and one file dialog.
            EXPECT_EQ(messages.Messages(), QStringList{test.message});
            EXPECT_EQ(dialogs, QStringList{QStringLiteral("QFileDialog")});
        }
    }
    // The environment is restored after both cases.
    qputenv("PATH", path);
    qputenv("TMPDIR", tmp);
}

// The reports the window showed hold a client's data: their files go with the program, and what
// an earlier run could not remove goes a day later, when the program starts.
TEST_F(ReportCommandsTest, ShownReportFilesGoWithTheProgram) {
    namespace fs = std::filesystem;
    const QString work = folder.filePath(QStringLiteral("work"));
    const QString applications = folder.filePath(QStringLiteral("applications"));
    ASSERT_TRUE(QDir().mkpath(work) && QDir().mkpath(applications));
    {
        QFile opener(QDir(applications).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const fs::path workFolder = work.toStdString();
    const fs::path stale = workFolder / "Montyly Summary-Ab12Cd.xlsx";
    const fs::path recent = workFolder / "Montyly Summary-Ef34Gh.xlsx"; // another run's, shown
    for (const fs::path& left : {stale, recent}) {
        QFile file(QString::fromStdString(left.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The stale file is aged 25 hours, past a day, while the recent one keeps its fresh time.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(25));
    const QByteArray path = qgetenv("PATH");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("PATH", applications.toLocal8Bit());
    qputenv("TMPDIR", work.toLocal8Bit());

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    std::vector<std::string> during;
    {
        CTavrinApp app;
        // Starting the application removes the stale file but keeps the recent one.
        ASSERT_TRUE(app.InitInstance());
        EXPECT_FALSE(fs::exists(stale));
        app.MainFrame()->View().SetReportTables(
            std::make_shared<const ReportTables>(ReadLogText(log.readAll().toStdString()).tables));
        RecordingPresenter messages(app.MainFrame()->View());
        // Two reports are shown, each leaving its file in the work folder while the program runs.
        app.MainFrame()->View().OnCumulativeMonthlySummary();
        app.MainFrame()->View().OnExceptionalEvents();
        EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
        for (const fs::directory_entry& entry : fs::directory_iterator(workFolder)) {
            during.push_back(entry.path().filename().string());
        }
    }
    // The environment is restored once the application has gone out of scope.
    qputenv("PATH", path);
    qputenv("TMPDIR", tmp);
    EXPECT_EQ(during.size(), 3U); // the two shown reports and the other run's
    std::vector<std::string> after;
    for (const fs::directory_entry& entry : fs::directory_iterator(workFolder)) {
        after.push_back(entry.path().filename().string());
    }
    // Leaving the application's scope removed the two reports it showed; only the other run's
    // recent file remains.
    EXPECT_EQ(after, std::vector<std::string>{recent.filename().string()});
}

} // namespace
} // namespace pelmar41::test
