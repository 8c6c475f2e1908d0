// The application shell on the real widgets: frame, menus, accelerators, about box, report
// preconditions, font and printing.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "reports/forms/ReportRegistry.h"
#include "tests/app/GuiTestSupport.h"
#include "upload/link/LogFiles.h"
#include "widgets/DialogUnits.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace pelmar41;
using pelmar41::test::CloseModal;
using pelmar41::test::ModalWatcher;
using pelmar41::test::RecordingPresenter;

namespace {

// Each test builds a fresh application and main frame. SetUp fails if InitInstance fails or the
// frame never becomes the active window, since the key clicks and popups below need one.
class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_app.InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }
    CMainFrame& Frame() { return *m_app.MainFrame(); }
    CTavrinView& View() { return Frame().View(); }
    // A command with no action records a failure naming its id.
    QAction& Action(int id) {
        QAction* action = Frame().Action(id);
        EXPECT_NE(action, nullptr) << "no action for command " << id;
        return *action;
    }

    CTavrinApp m_app;
};

// "-" stands for a separator.
QStringList ItemTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

TEST_F(ShellTest, FrameIsTitledAndViewIsEmptyAndWraps) {
    EXPECT_EQ(Frame().windowTitle(), "Pelmar41");
    EXPECT_FALSE(Frame().windowIcon().pixmap(32, 32).isNull()) << "the icon is built in";
    EXPECT_TRUE(View().toPlainText().isEmpty());
    EXPECT_EQ(View().lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(View().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    Frame().resize(400, 300);
    // A 400-character line with one space at index 50, in a 400-pixel-wide window. More than one
    // layout line shows the view wraps at the widget's width.
    View().setPlainText(QString(400, QLatin1Char('x')).replace(50, 1, QStringLiteral(" ")));
    // Lets the resize and the new text be laid out before the layout is read.
    QCoreApplication::processEvents();
    const QTextLayout* layout = View().document()->firstBlock().layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_GT(layout->lineCount(), 1) << "a long line must wrap at the window's edge";
}

TEST_F(ShellTest, MenusAndItemsInOrder) {
    // The titles' first letters are their mnemonics ("&Com" shows as "Com", Alt+C opens it).
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"&Com",
         {"-", "Upload", "SaveTxtFile", "Stop Upload", "Service Visit...", "Choose Port...", "-",
          "Open Log...", "Save Log", "Print...", "-", "History..."}},
        {"&Format", {"Font..."}},
        {"&Reports",
         {"Exceptional Interlock Events", "Compliance Assessment", "Monthly Summary",
          "Cumulative Monthly Summary", "Review Events..."}},
        {"&Helps", {"about Pelmar41(&A)..."}},
    };
    // Exactly four menus in the order of expected. Each one's items are compared whole, so an
    // added, missing or moved item fails.
    const QList<QAction*> popups = Frame().menuBar()->actions();
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        const QAction* popup = popups[static_cast<qsizetype>(i)];
        EXPECT_EQ(popup->text(), expected[i].first);
        ASSERT_NE(popup->menu(), nullptr);
        EXPECT_EQ(ItemTexts(*popup->menu()), expected[i].second);
    }
}

TEST_F(ShellTest, MenuItemsCarryTheirCommandIds) {
    const std::vector<std::pair<QString, int>> items = {
        {"Upload", ID_UPLOAD},
        {"SaveTxtFile", ID_SAVE_TXT_FILE},
        {"Font...", ID_FORMAT_FONT},
        {"Exceptional Interlock Events", 32775},
        {"Compliance Assessment", 32780},
        {"Monthly Summary", 32777},
        {"Cumulative Monthly Summary", 32778},
        {"Review Events...", ID_REVIEW_EVENTS},
        {"Choose Port...", ID_CHOOSE_PORT},
        {"about Pelmar41(&A)...", 57664},
        {"Open Log...", ID_FILE_OPEN},
        {"Save Log", ID_FILE_SAVE},
        {"Print...", ID_FILE_PRINT},
    };
    // Each item must be the action the frame finds for its id and carry the same id in its data.
    // Each must also be enabled before any log is loaded.
    for (const auto& [text, id] : items) {
        EXPECT_EQ(Action(id).text(), text);
        EXPECT_EQ(Action(id).data().toInt(), id);
        EXPECT_TRUE(Action(id).isEnabled()) << text.toStdString();
    }
}

TEST_F(ShellTest, AcceleratorTable) {
    using K = QKeySequence;
    // QAction::shortcuts keeps the order given, so this comparison also checks which key of each
    // pair is the first, the one shown beside the item.
    const std::vector<std::pair<int, QList<K>>> table = {
        {ID_FILE_NEW, {K(Qt::CTRL | Qt::Key_N)}},
        {ID_FILE_OPEN, {K(Qt::CTRL | Qt::Key_O)}},
        {ID_FILE_SAVE, {K(Qt::CTRL | Qt::Key_S)}},
        {ID_FILE_PRINT, {K(Qt::CTRL | Qt::Key_P)}},
        {ID_EDIT_UNDO, {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)}},
        {ID_EDIT_CUT, {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY, {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE, {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_NEXT_PANE, {K(Qt::Key_F6)}},
        {ID_PREV_PANE, {K(Qt::SHIFT | Qt::Key_F6)}},
    };
    for (const auto& [id, keys] : table) {
        EXPECT_EQ(Action(id).shortcuts(), keys) << "command " << id;
    }
}

TEST_F(ShellTest, CtrlNAndPaneKeysDoNothing) {
    // Ctrl+N's action exists but is disabled, and OnCommand reports the command as not handled.
    EXPECT_FALSE(Action(ID_FILE_NEW).isEnabled());
    EXPECT_FALSE(Frame().OnCommand(ID_FILE_NEW));
    View().setPlainText(QStringLiteral("log line"));
    RecordingPresenter messages(View());
    ModalWatcher modals;
    for (const QKeyCombination keys :
         {Qt::CTRL | Qt::Key_N, QKeyCombination(Qt::Key_F6), Qt::SHIFT | Qt::Key_F6}) {
        QTest::keyClick(&View(), keys.key(), keys.keyboardModifiers());
    }
    // Ctrl+P comes after them along the same way and opens its dialog, whose own event loop runs
    // whatever the keys before it set going; then the events still waiting are handled too.
    QTest::keyClick(&View(), Qt::Key_P, Qt::ControlModifier);
    // Waits until the watcher has seen the print dialog (and closed it, its default action) before
    // the events still queued are handled.
    ASSERT_TRUE(QTest::qWaitFor([&modals] { return modals.Count() > 0; }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Only the print dialog opened and the text is unchanged, so Ctrl+N, F6 and Shift+F6 did
    // nothing.
    EXPECT_EQ(modals.ClassNames(), QStringList{"QPrintDialog"});
    EXPECT_EQ(View().toPlainText().toStdString(), "log line");
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_TRUE(Frame().isVisible());
}

// The menus open from the keyboard: Alt and a title's first letter, or F10 for the first menu.
// The items of the Com menu show their keys.
TEST_F(ShellTest, MenusOpenFromTheKeyboard) {
    const QList<QAction*> popups = Frame().menuBar()->actions();
    ASSERT_EQ(popups.size(), 4);
    const std::pair<QKeyCombination, QAction*> cases[] = {
        {Qt::ALT | Qt::Key_C, popups[0]},          {Qt::ALT | Qt::Key_F, popups[1]},
        {Qt::ALT | Qt::Key_R, popups[2]},          {Qt::ALT | Qt::Key_H, popups[3]},
        {QKeyCombination(Qt::Key_F10), popups[0]},
    };
    // The focus goes back to the view before each key, and each menu is closed and its popup gone
    // before the next key, so one case cannot leave a menu open for the next.
    for (const auto& [keys, popup] : cases) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        View().setFocus();
        QTest::keyClick(&View(), keys.key(), keys.keyboardModifiers());
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        EXPECT_EQ(QApplication::activePopupWidget(), popup->menu());
        popup->menu()->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
    // The keys are shown beside the items that carry their commands.
    EXPECT_EQ(Action(ID_FILE_OPEN).shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(Action(ID_FILE_SAVE).shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(Action(ID_FILE_PRINT).shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
}

// Ctrl+O opens the data folder, where the logs are, even after a log was opened elsewhere.
TEST_F(ShellTest, OpenLogStartsInTheDataFolder) {
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(data.isValid() && elsewhere.isValid());
    QFile earlier(elsewhere.filePath(QStringLiteral("earlier.txt")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // A recent-file entry in another folder is where a dialog that followed the last file would
    // open, so the test can tell the two folders apart.
    QSettings().setValue(QStringLiteral("Recent File List/File1"), earlier.fileName());
    // The program's data folder is set to a temporary one. It and the recent-file list are reset
    // right after the command, so later tests see neither.
    SetDataFolder(data.path().toStdString());
    QString shownFolder;
    ModalWatcher watcher([&](QWidget& modal) {
        if (const auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            shownFolder = dialog->directory().absolutePath();
        }
        CloseModal(modal);
    });
    // The watcher records the dialog's folder and closes it, so the command ends with no file
    // opened.
    Frame().OnCommand(ID_FILE_OPEN);
    SetDataFolder({});
    QSettings().remove(QStringLiteral("Recent File List"));
    EXPECT_EQ(watcher.ClassNames(), QStringList{"QFileDialog"});
    EXPECT_EQ(shownFolder, QDir(data.path()).absolutePath());
}

TEST_F(ShellTest, EditKeysUndoCutAndPaste) {
    QTest::keyClicks(&View(), QStringLiteral("typed"));
    // Alt+Backspace, Shift+Delete and Shift+Insert are the second keys of the undo, cut and paste
    // entries in AcceleratorTable. Each must work as undo, cut to the clipboard and paste.
    QTest::keyClick(&View(), Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(View().toPlainText(), "") << "Alt+Backspace undoes the typing";

    View().setPlainText(QStringLiteral("Z2025-03-14 08:15:02 PT"));
    View().selectAll();
    QTest::keyClick(&View(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(View().toPlainText(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Z2025-03-14 08:15:02 PT");
    QTest::keyClick(&View(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(View().toPlainText(), "Z2025-03-14 08:15:02 PT");
}

TEST_F(ShellTest, AboutBox) {
    QString title;
    QStringList labels;
    QStringList buttons;
    QSize size;
    QSize designed;
    ModalWatcher watcher([&](QWidget& modal) {
        title = modal.windowTitle();
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            labels.append(label->text());
        }
        for (const QPushButton* button : modal.findChildren<QPushButton*>()) {
            // The default mark is added to the text, so one list checks both the label and which
            // button is the default.
            buttons.append(button->text() + (button->isDefault() ? "(default)" : ""));
        }
        size = modal.size();
        // The designed size is 181 by 56 dialog units, converted with the box's own font.
        designed = DialogUnits(modal.font()).Size(181, 56);
        CloseModal(modal);
    });
    Action(ID_APP_ABOUT).trigger();
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(title, "About Pelmar41");
    EXPECT_EQ(labels, (QStringList{"Pelmar41", "Edition: V1.1"}));
    EXPECT_EQ(buttons, QStringList{"OK(default)"});
    EXPECT_EQ(size, designed);
}

TEST_F(ShellTest, ReportBeforeUploadAsksForData) {
    // Before any upload, each report in the registry records only the message and opens no dialog.
    for (const ReportEntry& report : Reports()) {
        SCOPED_TRACE(report.menuText);
        RecordingPresenter messages(View());
        ModalWatcher modals;
        Action(report.commandId).trigger();
        EXPECT_EQ(messages.Messages(), QStringList{"please upload data!"});
        EXPECT_EQ(modals.Count(), 0);
    }
}

TEST_F(ShellTest, ReportOnEmptyTablesSaysDataWasNull) {
    // Empty tables are not the same as none: each report then says the data was null.
    View().SetReportTables(std::make_shared<const ReportTables>());
    for (const ReportEntry& report : Reports()) {
        SCOPED_TRACE(report.menuText);
        RecordingPresenter messages(View());
        Action(report.commandId).trigger();
        EXPECT_EQ(messages.Messages(), QStringList{"upload data was null!"});
    }
    View().SetReportTables(nullptr);
    RecordingPresenter messages(View());
    Action(ReportFor(ReportKind::Monthly).commandId).trigger();
    EXPECT_EQ(messages.Messages(), QStringList{"please upload data!"})
        << "taking the tables away is the same as no upload";
}

TEST_F(ShellTest, ChosenFontIsAppliedAndKept) {
    // The settings of the tests live in a folder of their own, never the user's.
    const QString testConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(testConfig.isEmpty());
    // The font is kept in the settings, which point into the test run's own XDG_CONFIG_HOME. This
    // check guards that the user's file is never written.
    EXPECT_TRUE(QSettings().fileName().startsWith(testConfig + "/"))
        << QSettings().fileName().toStdString();

    const QFont chosen(QStringLiteral("DejaVu Sans"), 16);
    ModalWatcher watcher([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFontDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
        dialog->setCurrentFont(chosen);
        dialog->accept();
    });
    Action(ID_FORMAT_FONT).trigger();
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(View().font().family(), chosen.family());
    EXPECT_EQ(View().font().pointSize(), 16);

    // A view built afterwards reads the stored font, as the next start of the program would.
    CTavrinView nextStart;
    EXPECT_EQ(nextStart.font().family(), chosen.family());
    EXPECT_EQ(nextStart.font().pointSize(), 16);
}

TEST_F(ShellTest, CancelledFontDialogChangesNothing) {
    const QFont before = View().font();
    ModalWatcher watcher([](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFontDialog*>(&modal)) {
            // The dialog's font is changed and then cancelled, so the view must keep exactly its
            // earlier font.
            dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 30));
        }
        CloseModal(modal);
    });
    Action(ID_FORMAT_FONT).trigger();
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(View().font(), before);
}

TEST_F(ShellTest, PrintingWritesTheViewTextToPdf) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed to read the PDF";
    const QString lines = QStringLiteral("A INTERLOCK PELMAR41 BANNER TEXT\n"
                                         "Z2025-03-14 08:15:02 PT 0.023mg/L +23.5C\n"
                                         "Z2025-03-15 09:00:00 TF 0.412mg/L -01.0C");
    View().setPlainText(lines);
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The printer writes a PDF file with no dialog. pdftotext then reads it back, and -layout
    // keeps each line's spacing so every line of the view can be found whole.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("view.pdf")));
    View().PrintTo(printer);

    QProcess reader;
    // The output argument "-" sends the text to standard output.
    reader.start(pdftotext, {QStringLiteral("-layout"), printer.outputFileName(), "-"});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\nnot in:\n"
                                         << text.toStdString();
    }
}

TEST_F(ShellTest, PrintCommandsOpenTheirDialogs) {
    View().setPlainText(QStringLiteral("log line"));
    {
        // The default watcher closes each dialog it sees, so every print command returns.
        // OnCommand must report each command as handled.
        ModalWatcher watcher;
        QTest::keyClick(&View(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(watcher.ClassNames(), QStringList{"QPrintDialog"}) << "Ctrl+P prints";
    }
    const std::vector<std::pair<int, QString>> commands = {
        {ID_FILE_PRINT, "QPrintDialog"},
        {ID_FILE_PRINT_PREVIEW, "QPrintPreviewDialog"},
        {ID_FILE_PRINT_SETUP, "QPageSetupDialog"},
    };
    for (const auto& [id, dialogClass] : commands) {
        ModalWatcher watcher;
        EXPECT_TRUE(Frame().OnCommand(id));
        EXPECT_EQ(watcher.ClassNames(), QStringList{dialogClass});
    }
}

// The window says whose log it shows; printed to a file, the log is named after it too.
TEST_F(ShellTest, TitleAndPrintNameSayWhoseLogItIs) {
    auto tables = std::make_shared<ReportTables>();
    // The tables hold only the months 2025-01 and 2026-02, with no counts, which gives the range
    // shown in both the title and the print name.
    tables->monthlyCounts[CalendarMonth::Of(2025, 1)] = {};
    tables->monthlyCounts[CalendarMonth::Of(2026, 2)] = {};
    struct Case {
        std::string serialNo;
        QString openedFile;
        QString title;
        QString printName;
    };
    // A serial number leads the title. An opened file's name is added to the title but never to
    // the print name. Without a serial number only the range is left.
    const Case cases[] = {
        {"P41A00000012345",
         {},
         "P41A00000012345 (2025-01 to 2026-02) - Pelmar41",
         "P41A00000012345 2025-01 to 2026-02"},
        {"P41A00000012345", "client.txt",
         "P41A00000012345 (2025-01 to 2026-02), opened from client.txt - Pelmar41",
         "P41A00000012345 2025-01 to 2026-02"},
        {"", "old.txt", "2025-01 to 2026-02, opened from old.txt - Pelmar41", "2025-01 to 2026-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Setting the tables renames the window at once. The print dialog's printer carries the
        // matching document name.
        View().SetReportTables(tables, 1, c.serialNo, c.openedFile);
        EXPECT_EQ(Frame().windowTitle(), c.title);
        QString printName;
        ModalWatcher watcher([&printName](QWidget& modal) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(&modal)) {
                printName = dialog->printer()->docName();
            }
            CloseModal(modal);
        });
        EXPECT_TRUE(Frame().OnCommand(ID_FILE_PRINT));
        EXPECT_EQ(printName, c.printName);
    }
    // Taking the tables away returns the title to the bare program name.
    View().SetReportTables(nullptr);
    EXPECT_EQ(Frame().windowTitle(), "Pelmar41");
}

} // namespace
