// Com > History... in the real window (offscreen): the interlocks and their uploads newest first,
// the filter, opening an upload in the main view, comparing two uploads, the archive's folder.
#include "history/ui/HistoryWindow.h"

#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CommandIds.h"
#include "history/catalogue/ProgramComparison.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/history/HistoryFixture.h"
#include "upload/link/LogFiles.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::LogText;

// Each test gets a data folder holding three WA1 archives and one ZB9 archive, so the window has
// two interlocks to list. Each WA1 log repeats the one before and adds one record, so each later
// upload has exactly one new record.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_a1 = m_folder.Archive("WA1", 0, LogText("WA1", {"2025-01-01 08:00:00"}));
        m_a2 = m_folder.Archive("WA1", 60,
                                LogText("WA1", {"2025-01-01 08:00:00", "2025-01-02 08:00:00"}));
        m_a3 = m_folder.Archive(
            "WA1", 120,
            LogText("WA1", {"2025-01-01 08:00:00", "2025-01-02 08:00:00", "2025-01-03 08:00:00"}));
        m_b1 = m_folder.Archive("ZB9", 30, LogText("ZB9", {}));
    }
    // The catalogue is history.sqlite inside the data folder. Every window and UploadHistory in a
    // test opens that same file next to the archives.
    HistoryLocation Location() const { return SqliteLocation{m_folder.Path() / "history.sqlite"}; }

    test::DataFolderFixture m_folder;
    // These are the archive paths that Archive returns, relative to the data folder; the tests
    // join them onto Path() to get full paths.
    std::string m_a1, m_a2, m_a3, m_b1;
};

TEST_F(HistoryWindowTest, ListsInterlocksAndTheChosenOnesUploadsNewestFirstAndFilters) {
    test::RecordingHook hook;
    HistoryWindow window(Location(), m_folder.Path(), hook.Hook());
    window.show();
    // Reload fills the interlocks table and the status line. The status counts all four archives,
    // across both interlocks.
    window.Reload();
    EXPECT_NE(window.StatusText().indexOf(QStringLiteral("4 archives recorded")), -1)
        << window.StatusText().toStdString();
    QTableWidget& interlocks = *window.Interlocks();
    ASSERT_EQ(interlocks.rowCount(), 2);
    EXPECT_EQ(interlocks.item(0, 0)->text(), QStringLiteral("WA1"));
    // WA1 sorts first and has 3 uploads. Column 3 reads "1 new records", which matches its newest
    // log holding one record more than the one before it.
    EXPECT_EQ(interlocks.item(0, 1)->text(), QStringLiteral("3"));
    EXPECT_EQ(interlocks.item(0, 3)->text(), QStringLiteral("1 new records"));

    // Selecting an interlock row is enough to fill the uploads table; no other call follows.
    interlocks.selectRow(0);
    QTableWidget& uploads = *window.Uploads();
    ASSERT_EQ(uploads.rowCount(), 3);
    EXPECT_EQ(uploads.horizontalHeaderItem(0)->text(), QStringLiteral("Uploaded"));
    // The uploads are newest first. Row 0 is m_a3 with 3 records, and row 2 is m_a1 with 1 record.
    // Column 5 shows the archive path exactly as Archive returned it.
    EXPECT_EQ(uploads.item(0, 1)->text(), QStringLiteral("3"));
    EXPECT_EQ(uploads.item(2, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(uploads.item(0, 5)->text(), QString::fromStdString(m_a3));

    // The filter applies as the text changes, with no Reload. "zb" keeps ZB9, so the match ignores
    // case.
    window.Filter()->setText(QStringLiteral("zb"));
    ASSERT_EQ(interlocks.rowCount(), 1);
    EXPECT_EQ(interlocks.item(0, 0)->text(), QStringLiteral("ZB9"));
}

TEST_F(HistoryWindowTest, ComparesOpensAndShowsTheChosenUploads) {
    test::RecordingHook hook;
    HistoryWindow window(Location(), m_folder.Path(), hook.Hook());
    window.show();
    window.Reload();
    window.Interlocks()->selectRow(0);
    // Selecting the interlock may already have called the hook, for instance to fill the
    // new-records column. Clearing it means only the calls from CompareChosen are checked.
    hook.calls.clear();

    // One upload is compared with the one before it; two chosen ones with each other, older first.
    window.Uploads()->selectRow(0);
    window.CompareChosen();
    // A single chosen upload is compared with the one before it, giving {2, 3}. Later, rows 0 and
    // 2 give {1, 3}; both times the smaller number belongs to the older upload.
    EXPECT_EQ(hook.calls, (std::vector<std::pair<std::size_t, std::size_t>>{{2, 3}}));
    EXPECT_NE(window.ComparisonText().indexOf(QStringLiteral(": 1 new records")), -1)
        << window.ComparisonText().toStdString();
    window.Uploads()->clearSelection();
    // selectRow would replace the selection. Adding rows 0 and 2 one at a time, with Select |
    // Rows, leaves both chosen.
    window.Uploads()->selectionModel()->select(window.Uploads()->model()->index(0, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    window.Uploads()->selectionModel()->select(window.Uploads()->model()->index(2, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    window.CompareChosen();
    EXPECT_EQ(hook.calls.back(), std::make_pair(std::size_t{1}, std::size_t{3}));

    // Row 1 is m_a2. OpenChosen emits openRequested with that archive's full path under the data
    // folder.
    window.Uploads()->selectRow(1);
    QStringList opened;
    QObject::connect(&window, &HistoryWindow::openRequested,
                     [&](const QString& file) { opened << file; });
    window.OpenChosen();
    EXPECT_EQ(opened, QStringList{QString::fromStdString((m_folder.Path() / m_a2).string())});
    QStringList shown;
    // Replacing the folder opener captures the folder instead of launching a file manager. The
    // folder shown is the interlock's own folder, WA1, under the data folder.
    window.SetFolderOpener([&](const QString& folder) { shown << folder; });
    window.ShowChosenInFileManager();
    EXPECT_EQ(shown, QStringList{QString::fromStdString((m_folder.Path() / "WA1").string())});
}

// Compare lists every record that differs (here the one of the older upload that is gone), and
// double-clicking one asks for that record: its upload's archive and its line there.
TEST_F(HistoryWindowTest, CompareListsEachDifferingRecordAndOpensIt) {
    // This fourth WA1 upload drops the 2025-01-02 record. Comparing it with m_a3 therefore yields
    // exactly one missing record.
    const std::string gone = m_folder.Archive(
        "WA1", 180, LogText("WA1", {"2025-01-01 08:00:00", "2025-01-03 08:00:00"}));
    // ProgramCompareHook is used here so the listed differences come from a real comparison rather
    // than recorded calls.
    HistoryWindow window(Location(), m_folder.Path(), ProgramCompareHook());
    window.show();
    window.Reload();
    window.Interlocks()->selectRow(0);
    window.Uploads()->selectRow(0); // the newest, compared with the one before it
    window.CompareChosen();
    QListWidget& differences = *window.Differences();
    ASSERT_EQ(differences.count(), 1) << window.ComparisonText().toStdString();
    EXPECT_TRUE(differences.isVisible());
    EXPECT_TRUE(differences.item(0)->text().startsWith(
        QStringLiteral("Missing: record 2, line 4: 2025-01-02 08:00:00 ")))
        << differences.item(0)->text().toStdString();
    QStringList requested;
    QObject::connect(&window, &HistoryWindow::recordRequested, [&](const QString& file, int line) {
        requested << file + ":" + QString::number(line);
    });
    // Emitting itemDoubleClicked directly is how the test performs the double click on the first
    // difference.
    emit differences.itemDoubleClicked(differences.item(0));
    // The request names m_a3, the older upload where the missing record still exists, not the
    // newest archive.
    EXPECT_EQ(requested,
              QStringList{QString::fromStdString((m_folder.Path() / m_a3).string()) + ":4"});
    static_cast<void>(gone);
}

// Each upload lists its visit packs; Open Pack opens the newest one's visit.pdf (its folder when
// it has none), and an upload without a pack says so.
TEST_F(HistoryWindowTest, ListsEachUploadsVisitPackAndOpensIt) {
    {
        // The history is scoped so it is destroyed before the window opens the same catalogue.
        // CatchUp records the four archives so that packs can be attached to them.
        UploadHistory history(Location(), m_folder.Path());
        ASSERT_TRUE(history.CatchUp(false).ok);
        // The 0900 pack gets a visit.pdf and the 0800 pack folder gets none. The m_a1 pack's
        // folder is never created; the window still opens its path.
        const std::filesystem::path withPdf = m_folder.Path() / "WA1/visits/2025-02-01-0900";
        std::filesystem::create_directories(withPdf);
        std::ofstream(withPdf / "visit.pdf") << "%PDF-1.4";
        std::filesystem::create_directories(m_folder.Path() / "WA1/visits/2025-02-01-0800");
        // m_a3 gets two packs and m_a1 gets one, while m_a2 gets none, which is why row 1's pack
        // cell is empty.
        for (const VisitPackEntry& pack :
             {VisitPackEntry{m_a3, "WA1/visits/2025-02-01-0800", "a", "2025-02-01T08:00:00Z"},
              VisitPackEntry{m_a3, "WA1/visits/2025-02-01-0900", "b", "2025-02-01T09:00:00Z"},
              VisitPackEntry{m_a1, "WA1/visits/2025-01-01-0900", "c", "2025-01-01T09:00:00Z"}}) {
            ASSERT_TRUE(history.RecordVisitPack(pack)) << history.error();
        }
    }
    HistoryWindow window(Location(), m_folder.Path(), &NotCompared);
    window.show();
    window.Reload();
    window.Interlocks()->selectRow(0);
    QTableWidget& uploads = *window.Uploads();
    const int packColumn = uploads.columnCount() - 1;
    EXPECT_EQ(uploads.horizontalHeaderItem(packColumn)->text(), QStringLiteral("Visit pack"));
    // Within a cell the packs run newest first by their time, 09:00 before 08:00, joined with ",
    // ".
    EXPECT_EQ(uploads.item(0, packColumn)->text(),
              QStringLiteral("WA1/visits/2025-02-01-0900, WA1/visits/2025-02-01-0800"));
    EXPECT_EQ(uploads.item(1, packColumn)->text(), QString());
    EXPECT_EQ(uploads.item(2, packColumn)->text(), QStringLiteral("WA1/visits/2025-01-01-0900"));
    // A path too long for its column keeps both ends, the whole of it in the cell's tooltip.
    EXPECT_EQ(uploads.textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(uploads.item(0, packColumn)->toolTip(), uploads.item(0, packColumn)->text());
    // The Archive column is found by its header text rather than by a fixed index, and it must lie
    // before the pack column.
    int archiveColumn = 0;
    while (archiveColumn < packColumn &&
           uploads.horizontalHeaderItem(archiveColumn)->text() != QStringLiteral("Archive")) {
        ++archiveColumn;
    }
    ASSERT_LT(archiveColumn, packColumn);
    EXPECT_EQ(uploads.item(0, archiveColumn)->toolTip(), uploads.item(0, archiveColumn)->text());
    EXPECT_TRUE(uploads.item(0, archiveColumn)->text().contains(QLatin1Char('/')));

    QStringList opened;
    window.SetFolderOpener([&](const QString& path) { opened << path; });
    // Row 0 opens the newest pack's PDF, and row 2 opens its pack folder because there is no PDF.
    // Row 1 has no pack, so nothing opens; only the status text says so, which is why just two
    // paths are recorded.
    for (const int row : {0, 2, 1}) {
        uploads.selectRow(row);
        window.OpenChosenPack();
    }
    EXPECT_EQ(opened,
              (QStringList{QString::fromStdString(
                               (m_folder.Path() / "WA1/visits/2025-02-01-0900/visit.pdf").string()),
                           QString::fromStdString(
                               (m_folder.Path() / "WA1/visits/2025-01-01-0900").string())}));
    EXPECT_NE(window.ComparisonText().indexOf(QStringLiteral("with a visit pack")), -1)
        << window.ComparisonText().toStdString();
    // With a pack viewer handed in (the main window's), a pack's PDF goes to it.
    QStringList viewed;
    // Once a pack opener is set, PDFs go to it, while a pack without a PDF still goes to the
    // folder opener.
    window.SetPackOpener([&](const QString& pdf) { viewed << pdf; });
    opened.clear();
    for (const int row : {0, 2}) {
        uploads.selectRow(row);
        window.OpenChosenPack();
    }
    EXPECT_EQ(viewed, QStringList{QString::fromStdString(
                          (m_folder.Path() / "WA1/visits/2025-02-01-0900/visit.pdf").string())});
    EXPECT_EQ(opened, QStringList{QString::fromStdString(
                          (m_folder.Path() / "WA1/visits/2025-01-01-0900").string())});
}

// The location is given as a bare string rather than a catalogue location. The window shows that
// text as its status, verbatim, and lists no interlocks.
TEST_F(HistoryWindowTest, ADatabaseThatCannotBeUsedIsSaid) {
    HistoryWindow window(std::string("the history database address must not hold a password"),
                         m_folder.Path(), &NotCompared);
    window.show();
    window.Reload();
    EXPECT_EQ(window.StatusText(),
              QStringLiteral("the history database address must not hold a password"));
    EXPECT_EQ(window.Interlocks()->rowCount(), 0);
}

// From the menu: the window lists the data folder, and an upload opens in the main view.
TEST_F(HistoryWindowTest, AnUploadOpensInTheMainViewFromTheMenu) {
    // The app reads the data folder when it starts, so this must come before InitInstance. It is
    // cleared at the end so later tests do not inherit it.
    SetDataFolder(m_folder.Path());
    CTavrinApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    // Running ID_HISTORY through the frame opens the window already loaded: its rows are counted
    // without a Reload.
    ASSERT_TRUE(frame.OnCommand(ID_HISTORY));
    HistoryWindow* window = frame.View().HistoryWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Interlocks()->rowCount(), 2);
    window->Interlocks()->selectRow(0);
    window->Uploads()->selectRow(0);
    window->OpenChosen();
    // The main view holds m_a3's log: the header, the padded S/N line, and the three records.
    EXPECT_EQ(frame.View().toPlainText().toStdString(),
              "AP41 INTERLOCK V1.20 ID0000000001\nC INTERLOCK S/N: WA1            \n"
              "Z2025-01-01 08:00:00 PT  0.0230 +23.5C\nZ2025-01-02 08:00:00 PT  0.0230 +23.5C\n"
              "Z2025-01-03 08:00:00 PT  0.0230 +23.5C\n");
    SetDataFolder({});
}

} // namespace
} // namespace pelmar41
