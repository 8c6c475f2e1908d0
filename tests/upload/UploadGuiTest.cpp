// The Upload command in the real window (offscreen) against interlock-sim: settings dialog,
// search dialog closed by the worker, the log in the view, the report tables handed over; and the
// file commands around it.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "reports/forms/ReportRegistry.h"
#include "tests/TestFiles.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/upload/SimProcess.h"
#include "upload/link/LogFiles.h"
#include "upload/link/PortNames.h"
#include "upload/link/UploadGlobals.h"
#include "upload/link/UploadSession.h"
#include "upload/protocol/DateText.h"
#include "upload/ui/CSearchDeviceDlg.h"
#include "upload/ui/CSetProjectInfoDlg.h"
#include "upload/ui/NoDeviceDlg.h"
#include "upload/ui/PortChoiceDlg.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

namespace pelmar41 {
namespace {

// Each character of the text gets a glyph from the fonts Qt picks for it (0 is the missing-glyph
// box).
bool EveryCharacterHasAGlyph(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0U) != glyphs.end()) {
            return false;
        }
    }
    return true;
}

using test::ReadFile;

using test::CloseModal;
using test::ModalWatcher;
using test::RecordingPresenter;

QString WithoutCr(std::string text) {
    std::erase(text, '\r');
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

class UploadGuiTest : public testing::Test {
protected:
    void SetUp() override {
        LogSnapshot::Replace("", "");
        SetDataFolder(m_data.Path());
        ASSERT_TRUE(m_app.InitInstance());
        m_messages.HandTo(View());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }
    void TearDown() override {
        ::unsetenv("PELMAR41_PORTS");
        SetDataFolder({});
    }
    void UsePorts(const std::string& ports) { ::setenv("PELMAR41_PORTS", ports.c_str(), 1); }
    CMainFrame& Frame() { return *m_app.MainFrame(); }
    CTavrinView& View() { return Frame().View(); }
    bool WaitForMessage(const QString& start, int timeoutMs = 60000) {
        return QTest::qWaitFor(
            [&] {
                return std::any_of(m_messages.Messages().begin(), m_messages.Messages().end(),
                                   [&](const QString& m) { return m.startsWith(start); });
            },
            timeoutMs);
    }

    test::TempFolder m_data;
    RecordingPresenter m_messages;
    CTavrinApp m_app;
};

TEST_F(UploadGuiTest, UploadShowsTheLogAndHandsOverTheTables) {
    // Held: the device answers only once the search dialog has been seen, and sends its records
    // only once the test has looked at the running download.
    test::SimProcess sim(
        {"--hold-banner", "--hold-header", "--header-delay", "0", "--seed", "5", "--months", "2"});
    UsePorts("/nonexistent/ttyUSB0:" + sim.Port());
    bool secondRefused = false;
    auto watcher = std::make_unique<ModalWatcher>([&](QWidget& modal) {
        if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
            EXPECT_EQ(settings->ShowUnitCombo().currentText(), "%");
            EXPECT_EQ(settings->TempUnitCombo().currentText(), "C");
            EXPECT_FALSE(settings->ShowUnitCombo().isEditable());
            settings->ShowUnitCombo().setCurrentText(QStringLiteral("mg/L"));
            settings->TempUnitCombo().setCurrentText(QStringLiteral("F"));
            for (QPushButton* button : settings->findChildren<QPushButton*>()) {
                if (button->text() == "OK") {
                    button->click();
                }
            }
        } else if (qobject_cast<CSearchDeviceDlg*>(&modal) != nullptr) {
            EXPECT_TRUE(modal.windowFlags().testFlag(Qt::FramelessWindowHint));
            // A second Upload meanwhile is refused, not a second worker on the same port. (Should
            // it open a dialog, that is cancelled: this watcher cannot act while it waits here.)
            {
                const ModalWatcher cancelNested;
                Frame().OnCommand(ID_UPLOAD);
            }
            secondRefused = m_messages.Messages().contains(
                "An upload is already running. Wait for it to end, or stop it with Com > Stop "
                "Upload.");
            if (!secondRefused) {
                CloseModal(modal); // nothing more to see
                return;
            }
            // The worker closes this dialog once the device answers; nobody presses Cancel.
            sim.Release();
        } else {
            CloseModal(modal);
        }
    });
    ASSERT_TRUE(Frame().OnCommand(ID_UPLOAD)); // returns once the search dialog has closed
    ASSERT_TRUE(secondRefused);
    EXPECT_EQ(g_strShowUnit, "mg/L");
    EXPECT_EQ(g_strTempUnit, "F");
    EXPECT_TRUE(View().toPlainText().startsWith("ALCOHOL INTERLOCK"));
    EXPECT_TRUE(Frame().IsCommandEnabled(ID_STOP_UPLOAD)); // the download runs on
    sim.Release();

    ASSERT_TRUE(WaitForMessage("Upload finished (the device went quiet): "))
        << m_messages.Messages().join("|").toStdString();
    watcher.reset();
    const std::string log = g_strLogText.Copy();
    EXPECT_EQ(View().toPlainText(), WithoutCr(log));
    EXPECT_NE(log.find("mg/L "), std::string::npos);
    ASSERT_NE(View().Tables(), nullptr);
    EXPECT_GT(View().Tables()->recordCount, 50);
    EXPECT_EQ(View().Tables()->monthlyCounts.size(), 2u);
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_STOP_UPLOAD));
    EXPECT_FALSE(UploadSession::AnyRunning());
    EXPECT_TRUE(Frame().UploadStatus().startsWith("Upload finished (the device went quiet): "))
        << Frame().UploadStatus().toStdString();

    // Text typed into the view stays out of the saved log.
    QTest::keyClicks(&View(), "typed by the agent");
    m_messages.Clear();
    Frame().OnCommand(ID_SAVE_TXT_FILE);
    ASSERT_EQ(m_messages.Messages().size(), 2);
    EXPECT_EQ(m_messages.Messages()[0], "Save Txt File");
    const auto file = std::filesystem::path(m_data.Path()) / "P41A00000012345.txt";
    EXPECT_EQ(m_messages.Messages()[1].toStdString(), "Log saved to " + file.string());
    EXPECT_EQ(ReadFile(file), log);

    // Ctrl+S saves the log where the user chooses; Ctrl+O brings the same log and tables back.
    const auto chosen = std::filesystem::path(m_data.Path()) / "chosen" / "agent-copy.txt";
    std::filesystem::create_directories(chosen.parent_path());
    ModalWatcher fileDialogs([&](QWidget& modal) {
        test::ChooseFileAndAccept(modal, QString::fromStdString(chosen.string()));
    });
    m_messages.Clear();
    Frame().OnCommand(ID_FILE_SAVE);
    EXPECT_EQ(m_messages.Messages(),
              QStringList{QString::fromStdString("Log saved to " + chosen.string())});
    EXPECT_EQ(ReadFile(chosen), log);

    const ReportTables uploaded = *View().Tables();
    View().SetReportTables(nullptr);
    View().clear();
    LogSnapshot::Replace("", "");
    Frame().OnCommand(ID_FILE_OPEN);
    ASSERT_NE(View().Tables(), nullptr);
    EXPECT_TRUE(*View().Tables() == uploaded);
    EXPECT_EQ(View().toPlainText(), WithoutCr(log));
    EXPECT_EQ(g_strLogText.Copy(), log);
    EXPECT_EQ(g_strSerialNo.Copy(), "P41A00000012345");
    EXPECT_EQ(fileDialogs.ClassNames(), (QStringList{"QFileDialog", "QFileDialog"}));
}

// Ctrl+O offers the last four logs opened or saved with Ctrl+S, the latest first and preselected,
// each once.
TEST_F(UploadGuiTest, OpenOffersTheLastFourLogsLatestFirst) {
    std::vector<QString> logs;
    for (int i = 1; i <= 5; ++i) {
        const auto file =
            std::filesystem::path(m_data.Path()) / ("log" + std::to_string(i) + ".txt");
        std::ofstream(file, std::ios::binary)
            << "C INTERLOCK S/N: P41A0000000000" << i << "\r\n"
            << "Z2025-03-1" << i << " 08:15:02 BP 0.023mg/L +23.5C\r\n";
        logs.push_back(QString::fromStdString(file.string()));
    }
    const auto open = [&](const QString& file) {
        ModalWatcher chooser([&](QWidget& modal) { test::ChooseFileAndAccept(modal, file); });
        Frame().OnCommand(ID_FILE_OPEN);
        EXPECT_EQ(chooser.Count(), 1);
        EXPECT_EQ(g_strSerialNo.Copy(), "P41A0000000000" + file.right(5).left(1).toStdString());
    };
    for (const QString& log : logs) {
        open(log);
    }
    open(logs[2]); // again: it moves to the front
    const QString saved = QString::fromStdString(m_data.Path() + "/saved.txt");
    {
        ModalWatcher chooser([&](QWidget& modal) { test::ChooseFileAndAccept(modal, saved); });
        Frame().OnCommand(ID_FILE_SAVE); // a log saved with Ctrl+S counts too
        EXPECT_EQ(chooser.Count(), 1);
    }

    QStringList offered;
    QStringList preselected;
    ModalWatcher look([&](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            for (const QString& entry : dialog->history()) {
                if (entry.endsWith(QStringLiteral(".txt"))) {
                    offered.append(entry);
                }
            }
            preselected = dialog->selectedFiles();
        }
        CloseModal(modal);
    });
    Frame().OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(offered, (QStringList{saved, logs[2], logs[4], logs[3]}));
    EXPECT_EQ(preselected, QStringList{saved});
}

TEST_F(UploadGuiTest, CancelInTheSearchDialogStopsTheScan) {
    test::SilentPort silent;
    UsePorts(silent.Port());
    ModalWatcher watcher([&](QWidget& modal) {
        if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
            settings->accept();
        } else if (qobject_cast<CSearchDeviceDlg*>(&modal) != nullptr) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return silent.HeldOpen(); }, 30000));
            CloseModal(modal); // Cancel
        } else {
            CloseModal(modal);
        }
    });
    Frame().OnCommand(ID_UPLOAD);
    ASSERT_TRUE(QTest::qWaitFor([] { return !UploadSession::AnyRunning(); }, 30000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Frame().UploadStatus() == "Search cancelled"; }, 30000))
        << Frame().UploadStatus().toStdString();
    EXPECT_TRUE(m_messages.Messages().isEmpty()) << m_messages.Messages().join("|").toStdString();
    EXPECT_FALSE(silent.HeldOpen());
    EXPECT_EQ(View().Tables(), nullptr);
}

// Accepts the settings dialog as it comes; every other dialog is left to the program (the worker
// closes the search dialog).
void AcceptSettings(QWidget& modal) {
    if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
        settings->accept();
    }
}

// Two interlocks uploaded one after the other: each upload starts a new log, the view shows it and
// follows it to its end, the file saved holds that interlock's log only, and the state of each
// stays in the status line when the mouse passes over a menu. Opening the first log replaces the
// second.
TEST_F(UploadGuiTest, ASecondUploadStartsANewLogThatTheViewFollows) {
    struct Upload {
        std::string serialNo;
        int records;
    };
    const Upload uploads[] = {{"P41A00000000001", 150}, {"P41B00000000002", 220}};
    std::map<std::string, std::string> logs;
    for (const Upload& upload : uploads) {
        SCOPED_TRACE(upload.serialNo);
        test::SimProcess sim({"--header-delay", "0.3", "--count", std::to_string(upload.records),
                              "--fast", "--serial", upload.serialNo});
        UsePorts(sim.Port());
        m_messages.Clear();
        {
            ModalWatcher watcher(AcceptSettings);
            ASSERT_TRUE(Frame().OnCommand(ID_UPLOAD));
            ASSERT_TRUE(WaitForMessage("Upload finished (the device went quiet): " +
                                       QString::number(upload.records) + " records received"))
                << m_messages.Messages().join("|").toStdString();
        }
        const std::string log = g_strLogText.Copy();
        logs[upload.serialNo] = log;
        EXPECT_EQ(View().toPlainText(), WithoutCr(log));
        EXPECT_EQ(CountEventLines(log), static_cast<std::size_t>(upload.records));
        if (&upload != &uploads[0]) {
            EXPECT_EQ(log.find(uploads[0].serialNo), std::string::npos)
                << "the earlier interlock's log is not part of the new one";
        }
        const QScrollBar* scroll = View().verticalScrollBar();
        EXPECT_GT(scroll->maximum(), 0);
        EXPECT_EQ(scroll->value(), scroll->maximum()) << "the view is at the end of the new log";

        const QString status =
            QStringLiteral("Upload finished (the device went quiet): %1 records, "
                           "0 not recognised")
                .arg(upload.records);
        EXPECT_EQ(Frame().UploadStatus(), status);
        // The title says whose log the window shows: the serial number and the log's months.
        const MonthlyCounts& months = View().Tables()->monthlyCounts;
        ASSERT_FALSE(months.empty());
        const std::string first = MonthText(months.begin()->first);
        const std::string last = MonthText(months.rbegin()->first);
        EXPECT_EQ(Frame().windowTitle(),
                  QString::fromStdString(upload.serialNo + " (" +
                                         (first == last ? first : first + " to " + last) +
                                         ") - Pelmar41"));
        QStatusTipEvent menuTip{QString()}; // the mouse passes over a menu item
        QCoreApplication::sendEvent(Frame().menuBar(), &menuTip);
        EXPECT_EQ(Frame().UploadStatus(), status);

        m_messages.Clear();
        Frame().OnCommand(ID_SAVE_TXT_FILE);
        EXPECT_EQ(ReadFile(std::filesystem::path(m_data.Path()) / (upload.serialNo + ".txt")), log);
        EXPECT_FALSE(m_messages.Messages().join("|").contains("partial"));
    }

    // Ctrl+O brings the first interlock's log back in place of the second.
    const auto first = std::filesystem::path(m_data.Path()) / (uploads[0].serialNo + ".txt");
    {
        ModalWatcher open([&](QWidget& modal) {
            test::ChooseFileAndAccept(modal, QString::fromStdString(first.string()));
        });
        Frame().OnCommand(ID_FILE_OPEN);
    }
    EXPECT_EQ(g_strLogText.Copy(), logs[uploads[0].serialNo]);
    EXPECT_EQ(g_strSerialNo.Copy(), uploads[0].serialNo);
    EXPECT_EQ(View().toPlainText(), WithoutCr(logs[uploads[0].serialNo]));
    // A log opened from a file says so.
    EXPECT_TRUE(
        Frame().windowTitle().startsWith(QString::fromStdString(uploads[0].serialNo + " (")))
        << Frame().windowTitle().toStdString();
    EXPECT_TRUE(Frame().windowTitle().endsWith(
        QString::fromStdString("), opened from " + uploads[0].serialNo + ".txt - Pelmar41")))
        << Frame().windowTitle().toStdString();
}

// A long upload at the line rate: the view stays where the agent scrolled to, the reports wait for
// the end, SaveTxtFile says how much its partial log holds, and closing the window asks first;
// yes stops the upload and archives what came.
TEST_F(UploadGuiTest, WhileAnUploadRunsTheReportsWaitAndClosingAsks) {
    test::SimProcess sim({"--header-delay", "0.3", "--count", "8000"}); // about 27 s
    UsePorts(sim.Port());
    {
        ModalWatcher watcher(AcceptSettings);
        ASSERT_TRUE(Frame().OnCommand(ID_UPLOAD));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().blockCount() > 200; }, 60000));
    QScrollBar* scroll = View().verticalScrollBar();
    EXPECT_EQ(scroll->value(), scroll->maximum()) << "the view follows the arrivals";
    scroll->setValue(0); // the agent scrolls up to read
    const int lines = View().blockCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().blockCount() > lines + 200; }, 60000));
    EXPECT_EQ(scroll->value(), 0) << "the view stays where the agent put it";

    m_messages.Clear();
    for (const ReportEntry& report : Reports()) {
        Frame().OnCommand(report.commandId);
    }
    EXPECT_EQ(m_messages.Messages(),
              QStringList(4, "An upload is in progress: the reports are ready when it ends."));

    m_messages.Clear();
    Frame().OnCommand(ID_SAVE_TXT_FILE);
    const std::string saved =
        ReadFile(std::filesystem::path(m_data.Path()) / "P41A00000012345.txt");
    const std::size_t savedRecords = CountEventLines(saved);
    EXPECT_GT(savedRecords, 0u);
    ASSERT_EQ(m_messages.Messages().size(), 2);
    EXPECT_TRUE(m_messages.Messages()[1].endsWith(
        QStringLiteral("the saved log is partial and holds %1 records.").arg(savedRecords)))
        << m_messages.Messages()[1].toStdString();

    const auto answer = [](QMessageBox::StandardButton button) {
        return [button](QWidget& modal) {
            auto* question = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(question, nullptr) << modal.metaObject()->className();
            EXPECT_TRUE(question->text().startsWith("An upload is running. Stop it"));
            question->button(button)->click();
        };
    };
    {
        ModalWatcher no(answer(QMessageBox::No));
        EXPECT_FALSE(Frame().close());
        EXPECT_EQ(no.Count(), 1);
    }
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(UploadSession::AnyRunning());
    m_messages.Clear();
    {
        ModalWatcher yes(answer(QMessageBox::Yes));
        EXPECT_TRUE(Frame().close());
        EXPECT_EQ(yes.Count(), 1);
    }
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_FALSE(UploadSession::AnyRunning());
    EXPECT_TRUE(m_messages.Messages().isEmpty()) << m_messages.Messages().join("|").toStdString();
    EXPECT_TRUE(Frame().UploadStatus().startsWith("Upload stopped by the user: "))
        << Frame().UploadStatus().toStdString();
    // What was received is in the archive, no less than the partial log saved earlier.
    const auto archives = std::filesystem::path(m_data.Path()) / "P41A00000012345";
    ASSERT_TRUE(std::filesystem::is_directory(archives));
    const std::string archived = ReadFile(std::filesystem::directory_iterator(archives)->path());
    EXPECT_EQ(archived, g_strLogText.Copy());
    EXPECT_GE(CountEventLines(archived), savedRecords);
    EXPECT_LT(CountEventLines(archived), 8000u);
    // The log saved part-way was brought up to date when the upload ended.
    EXPECT_EQ(ReadFile(std::filesystem::path(m_data.Path()) / "P41A00000012345.txt"), archived);
}

// Counts the paint events a widget receives, while counting.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    void Start() {
        m_count = 0;
        m_counting = true;
    }
    int Stop() {
        m_counting = false;
        return m_count;
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        m_count += m_counting && event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

private:
    int m_count = 0;
    bool m_counting = false;
};

// What the window shows of `widget` (its backing store), once the repaints asked for are done (and
// nothing else), against the widget painted afresh.
bool ShownAsPaintedAfresh(QWidget& window, QWidget& widget) {
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    const QImage shown = window.screen()
                             ->grabWindow(window.winId())
                             .toImage()
                             .copy(QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()))
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == fresh;
}

// While a long log arrives and the view follows its end, the scroll bar's handle soon keeps its
// size and place: the bar is then not repainted for every batch of lines, and what the window
// shows of it is still its true picture, before and after the agent moves it.
TEST_F(UploadGuiTest, TheScrollBarIsRepaintedOnlyWhenItsPictureChanges) {
    test::SimProcess sim({"--header-delay", "0.3", "--count", "4000"}); // about 14 s
    UsePorts(sim.Port());
    QScrollBar* bar = View().verticalScrollBar();
    PaintCounter barPaints(*bar);
    PaintCounter viewPaints(*View().viewport());
    {
        ModalWatcher watcher(AcceptSettings);
        ASSERT_TRUE(Frame().OnCommand(ID_UPLOAD));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().blockCount() > 1000; }, 60000));
    const QImage before = bar->grab().toImage();
    barPaints.Start();
    viewPaints.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().blockCount() > 2000; }, 60000));
    const int barPainted = barPaints.Stop();
    const int viewPainted = viewPaints.Stop();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the view follows the arrivals";
    EXPECT_GT(viewPainted, 5) << "the new lines are shown as they come";
    if (bar->grab().toImage() == before) {
        EXPECT_EQ(barPainted, 0) << "the same picture painted again";
    }
    EXPECT_TRUE(ShownAsPaintedAfresh(Frame(), *bar));

    // The agent scrolls up: the handle moves, and the window shows it where it is.
    const int placed = bar->maximum() / 2;
    bar->setValue(placed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().blockCount() > 2500; }, 60000));
    EXPECT_EQ(bar->value(), placed) << "the view stays where the agent put it";
    EXPECT_TRUE(ShownAsPaintedAfresh(Frame(), *bar));
    Frame().OnCommand(ID_STOP_UPLOAD);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !UploadSession::AnyRunning(); }, 60000));
}

// Closing during an upload whose archive cannot be written keeps the window open with the log, so
// that the agent can still save it.
TEST_F(UploadGuiTest, ClosingKeepsTheWindowWhenTheArchiveCannotBeWritten) {
    const auto notAFolder = std::filesystem::path(m_data.Path()) / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    SetDataFolder(notAFolder); // the upload's archive is to go below a file
    test::SimProcess sim({"--header-delay", "0.3", "--count", "8000"});
    UsePorts(sim.Port());
    {
        ModalWatcher watcher(AcceptSettings);
        ASSERT_TRUE(Frame().OnCommand(ID_UPLOAD));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().blockCount() > 40; }, 60000));
    {
        ModalWatcher yes([](QWidget& modal) {
            if (auto* question = qobject_cast<QMessageBox*>(&modal)) {
                question->button(QMessageBox::Yes)->click();
            }
        });
        EXPECT_FALSE(Frame().close());
    }
    EXPECT_FALSE(UploadSession::AnyRunning());
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_EQ(m_messages.Messages().size(), 1);
    EXPECT_TRUE(m_messages.Messages()[0].startsWith("Cannot write the archive"))
        << m_messages.Messages()[0].toStdString();
    EXPECT_GT(CountEventLines(g_strLogText.Copy()), 20u) << "the log is still there to save";
    EXPECT_TRUE(Frame().close()) << "no upload runs now: the window closes";
}

// The window takes the record limit from the setting Upload/MaxRecords (a value that is no positive
// number leaves the default): the upload stops there and keeps what arrived.
TEST_F(UploadGuiTest, TheRecordLimitComesFromTheSettings) {
    struct Case {
        const char* setting;
        int records;
        const char* message;
    };
    const Case cases[] = {
        {"7", 7, "Upload stopped at its limit of 7 records (the device may hold more): 7 records"},
        {"none", 40, "Upload finished (the device went quiet): 40 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        QSettings().setValue(QStringLiteral("Upload/MaxRecords"), QString(c.setting));
        test::SimProcess sim({"--header-delay", "0.3", "--count", "40", "--fast"});
        UsePorts(sim.Port());
        m_messages.Clear();
        {
            ModalWatcher watcher(AcceptSettings);
            ASSERT_TRUE(Frame().OnCommand(ID_UPLOAD));
            EXPECT_TRUE(WaitForMessage(c.message)) << m_messages.Messages().join("|").toStdString();
        }
        EXPECT_EQ(CountEventLines(g_strLogText.Copy()), static_cast<std::size_t>(c.records));
        ASSERT_NE(View().Tables(), nullptr);
        EXPECT_EQ(View().Tables()->recordCount, c.records);
    }
    QSettings().remove(QStringLiteral("Upload/MaxRecords"));
}

// A search that finds nothing shows each port tried in the no-device dialog; Choose Port... there
// takes a device path typed in (the simulator's pseudo-terminal, which the system never lists),
// searches it at once with the units already chosen, and keeps it for the next start.
TEST_F(UploadGuiTest, ThePortChosenAfterASearchThatFindsNothingIsSearchedAndKept) {
    test::SimProcess sim({"--count", "30", "--fast"});
    RememberPorts({"/nonexistent/ttyUSB0"});
    QStringList titles;
    QStringList ports;
    QString note = QStringLiteral("not shown");
    int unitDialogs = 0;
    {
        ModalWatcher watcher([&](QWidget& modal) {
            titles << modal.windowTitle();
            if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
                ++unitDialogs;
                settings->accept();
            } else if (auto* none = qobject_cast<NoDeviceDlg*>(&modal)) {
                for (int row = 0; row < none->PortTable()->rowCount(); ++row) {
                    ports << none->PortTable()->item(row, 0)->text();
                }
                // The port dialog runs inside the click: clicked once this watcher has returned.
                QMetaObject::invokeMethod(none->ChoosePortButton(), &QPushButton::click,
                                          Qt::QueuedConnection);
            } else if (auto* choice = qobject_cast<PortChoiceDlg*>(&modal)) {
                choice->PortCombo()->setEditText(QString::fromStdString(sim.Port()));
                note = choice->NoteLabel()->text();
                choice->OkButton()->click();
            } else if (qobject_cast<CSearchDeviceDlg*>(&modal) == nullptr) {
                CloseModal(modal);
            }
        });
        ASSERT_TRUE(Frame().OnCommand(ID_UPLOAD));
        EXPECT_TRUE(WaitForMessage(QStringLiteral("Upload finished")))
            << m_messages.Messages().join("|").toStdString() << titles.join("|").toStdString();
    }
    EXPECT_EQ(ports, QStringList{QStringLiteral("COM1 (/nonexistent/ttyUSB0)")});
    EXPECT_TRUE(titles.contains(QStringLiteral("No Device Found")))
        << titles.join("|").toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Choose Port"))) << titles.join("|").toStdString();
    EXPECT_EQ(note, QString()); // a port this user may open: nothing to say
    EXPECT_EQ(unitDialogs, 1);
    EXPECT_EQ(CountEventLines(g_strLogText.Copy()), 30u);
    EXPECT_EQ(RememberedPorts(), std::vector<std::string>{sim.Port()});
    EXPECT_EQ(ScanPortList({}), std::vector<std::string>{sim.Port()});
    // The next start offers the port kept; Com > Choose Port... opens the same dialog.
    QSettings().sync();
    QString offered;
    {
        ModalWatcher watcher([&](QWidget& modal) {
            if (auto* choice = qobject_cast<PortChoiceDlg*>(&modal)) {
                offered = choice->PortCombo()->currentText();
            }
            CloseModal(modal);
        });
        ASSERT_TRUE(Frame().OnCommand(ID_CHOOSE_PORT));
    }
    EXPECT_EQ(offered, QString::fromStdString(sim.Port()));
    RememberPorts({});
}

// A search that finds nothing says in the status line where it looked and what to check, and in
// the no-device dialog each port with why it gave nothing (closed here); the next Upload
// preselects the units chosen this time, and only listed units.
TEST_F(UploadGuiTest, ASearchThatFindsNothingSaysWhereItLookedAndTheUnitsAreKept) {
    UsePorts("/nonexistent/ttyUSB0:/nonexistent/ttyUSB1");
    QStringList ports;
    {
        ModalWatcher watcher([&](QWidget& modal) {
            if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
                settings->ShowUnitCombo().setCurrentText(QStringLiteral("mg/100mL"));
                settings->TempUnitCombo().setCurrentText(QStringLiteral("F"));
                settings->accept();
            } else if (auto* none = qobject_cast<NoDeviceDlg*>(&modal)) {
                EXPECT_EQ(none->windowTitle(), QStringLiteral("No Device Found"));
                for (int row = 0; row < none->PortTable()->rowCount(); ++row) {
                    ports << none->PortTable()->item(row, 0)->text() + " | " +
                                 none->PortTable()->item(row, 1)->text();
                }
                none->CloseButton()->click();
            }
        });
        Frame().OnCommand(ID_UPLOAD);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ports.size() == 2; }, 60000))
            << Frame().UploadStatus().toStdString();
    }
    EXPECT_EQ(Frame().UploadStatus(),
              "No device found on COM1 (/nonexistent/ttyUSB0), COM2 (/nonexistent/ttyUSB1): "
              "check the cable");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ports[i].startsWith(QStringLiteral("COM%1 (/nonexistent/ttyUSB%2) | cannot "
                                                       "open: ")
                                            .arg(i + 1)
                                            .arg(i)))
            << ports[i].toStdString();
        // Ports that are missing are no matter of groups.
        EXPECT_FALSE(ports[i].contains(QStringLiteral("group"))) << ports[i].toStdString();
    }
    EXPECT_TRUE(m_messages.Messages().isEmpty()) << m_messages.Messages().join("|").toStdString();
    // The line's tip tells why each port could not be searched, as `pelmar41 upload` does.
    for (const char* port : {"Cannot open COM1 (/nonexistent/ttyUSB0): ",
                             "Cannot open COM2 (/nonexistent/ttyUSB1): "}) {
        EXPECT_TRUE(Frame().UploadStatusTip().contains(QString::fromUtf8(port)))
            << Frame().UploadStatusTip().toStdString();
    }

    struct Case {
        const char* storedShow; // null: as the upload above left them
        const char* storedTemp;
        const char* show;
        const char* temp;
    };
    const Case cases[] = {
        {nullptr, nullptr, "mg/100mL", "F"},
        {"g/L", "C", "g/L", "C"},
        {"kg/m3", "K", "%", "C"}, // not in the lists: the first items
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        if (c.storedShow != nullptr) {
            QSettings settings;
            settings.setValue("Upload/ShowUnit", c.storedShow);
            settings.setValue("Upload/TempUnit", c.storedTemp);
        }
        QStringList shown;
        ModalWatcher watcher([&](QWidget& modal) {
            if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
                shown = {settings->ShowUnitCombo().currentText(),
                         settings->TempUnitCombo().currentText()};
                EXPECT_EQ(settings->ShowUnitCombo().count(), 4);
                EXPECT_EQ(settings->TempUnitCombo().count(), 2);
            }
            CloseModal(modal);
        });
        Frame().OnCommand(ID_UPLOAD);
        EXPECT_EQ(shown, (QStringList{c.show, c.temp}));
    }
}

TEST_F(UploadGuiTest, SettingsCancelStartsNothingAndEmptyLogIsNotSaved) {
    ModalWatcher watcher; // cancels every dialog
    Frame().OnCommand(ID_UPLOAD);
    EXPECT_EQ(watcher.ClassNames(), QStringList{"CSetProjectInfoDlg"});
    EXPECT_FALSE(UploadSession::AnyRunning());
    Frame().OnCommand(ID_SAVE_TXT_FILE);
    EXPECT_EQ(m_messages.Messages(),
              (QStringList{"Save Txt File", "Nothing to save: no log has been uploaded yet."}));
    EXPECT_TRUE(std::filesystem::is_empty(m_data.Path()));
}

} // namespace
} // namespace pelmar41

namespace pelmar41 {
namespace {

TEST(SetProjectInfoDlg, FixedUnitListsAndTheChosenUnitsExactly) {
    struct Case {
        const char* show; // null: left as preselected
        const char* temp;
        const char* expectedShow;
        const char* expectedTemp;
        DisplayUnits expectedUnits;
    };
    const Case cases[] = {
        {nullptr, nullptr, "%", "C", {ReadingUnit::Percent, TemperatureUnit::Celsius}},
        {"mg/100mL",
         "F",
         "mg/100mL",
         "F",
         {ReadingUnit::MilligramsPer100mL, TemperatureUnit::Fahrenheit}},
        {"g/L", nullptr, "g/L", "C", {ReadingUnit::GramsPerLitre, TemperatureUnit::Celsius}},
    };
    for (const Case& c : cases) {
        CSetProjectInfoDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), "Pelmar41");
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            labels.append(label->text());
        }
        EXPECT_EQ(labels, (QStringList{QStringLiteral("Show Unit\uFF1A"),
                                       QStringLiteral("Temp Unit\uFF1A")}));
        // The full-width colon is drawn from a font that has it, not as a box.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            EXPECT_TRUE(EveryCharacterHasAGlyph(label->text(), label->font()))
                << label->text().toStdString();
        }
        QStringList showItems;
        for (int i = 0; i < dialog.ShowUnitCombo().count(); ++i) {
            showItems.append(dialog.ShowUnitCombo().itemText(i));
        }
        EXPECT_EQ(showItems, (QStringList{"%", "g/L", "mg/L", "mg/100mL"}));
        EXPECT_EQ(dialog.TempUnitCombo().count(), 2);
        EXPECT_FALSE(dialog.TempUnitCombo().isEditable());
        if (c.show != nullptr) {
            dialog.ShowUnitCombo().setCurrentText(c.show);
        }
        if (c.temp != nullptr) {
            dialog.TempUnitCombo().setCurrentText(c.temp);
        }
        dialog.show();
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == "OK") {
                button->click();
            }
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strShowUnit, c.expectedShow);
        EXPECT_EQ(dialog.m_strTempUnit, c.expectedTemp);
        EXPECT_EQ(dialog.m_units, c.expectedUnits) << c.expectedShow << " " << c.expectedTemp;
    }
}

TEST(SearchDeviceDlg, ACloseRequestBeforeTheDialogShowsIsNotLost) {
    CSearchDeviceDlg dialog;
    dialog.Arm();
    std::thread worker([&] { dialog.RequestClose(); });
    worker.join();
    QTimer cancelIfStuck;
    cancelIfStuck.setSingleShot(true);
    QObject::connect(&cancelIfStuck, &QTimer::timeout, &dialog, &QDialog::reject);
    cancelIfStuck.start(30000);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // The next showing starts afresh: only Cancel closes it now.
    dialog.Arm();
    QTimer::singleShot(50, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
} // namespace pelmar41
