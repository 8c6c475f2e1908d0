// The History window's Due view, its search, its pages of interlocks and its CSV export, in the
// real window (offscreen) over a real SQLite catalogue.
#include "history/catalogue/HistoryDatabase.h"
#include "history/ui/HistoryWindow.h"
#include "tests/TestFiles.h"
#include "tests/history/HistoryFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::LogText;

QStringList Column(const QTableWidget& table, int column) {
    QStringList cells;
    for (int row = 0; row < table.rowCount(); ++row) {
        cells << table.item(row, column)->text();
    }
    return cells;
}

// Three interlocks uploaded on 2025-11-03: H1 with its own interval of 10 days and a driver, K2
// visited on 2025-11-20, M3 never visited.
class HistoryWindowFind : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.Archive("H1", 0, LogText("H1", {"2025-01-01 08:00:00"}));
        const std::string k2 = m_folder.Archive("K2", 30, LogText("K2", {}));
        m_folder.Archive("M3", 40, LogText("M3", {}));
        m_window.emplace(Location(), m_folder.Path(), &NotCompared);
        m_window->show();
        m_window->Reload(); // records the archives
        HistoryDatabase db(Location());
        ASSERT_TRUE(
            db.AddVisitPack({k2, "K2/visits/2025-11-20-1200", "m", "2025-11-20T12:00:00Z"}));
        ClientDetails details;
        details[ClientField::Driver] = "Anna O'Brien";
        details[ClientField::Vehicle] = "AB_12 CD";
        ASSERT_TRUE(db.SaveClientDetails("H1", details));
        details[ClientField::Driver] = "Bob Smith";
        details[ClientField::Vehicle] = "ABX12 CD";
        ASSERT_TRUE(db.SaveClientDetails("M3", details));
        ASSERT_TRUE(db.SetServiceInterval("H1", 10));
        m_window->SetToday(*DayOfText("2025-12-03"));
        m_window->Reload();
    }
    HistoryLocation Location() const { return SqliteLocation{m_folder.Path() / "history.sqlite"}; }

    test::DataFolderFixture m_folder;
    std::optional<HistoryWindow> m_window;
};

TEST_F(HistoryWindowFind, TheDueViewListsTheOverdueFirstWithinTheDaysChosen) {
    HistoryWindow& window = *m_window;
    EXPECT_EQ(window.Views()->tabText(1), QStringLiteral("D&ue for Service"));
    window.Views()->setCurrentIndex(1);
    const QTableWidget& due = *window.Due();
    EXPECT_EQ(window.DueWithin()->value(), 7);
    EXPECT_EQ(Column(due, 0), (QStringList{"H1", "M3"}));
    EXPECT_EQ(Column(due, 1), (QStringList{"Anna O'Brien", "Bob Smith"}));
    EXPECT_EQ(Column(due, 2), (QStringList{"never visited", "never visited"}));
    EXPECT_EQ(Column(due, 3), (QStringList{"10", "30"}));
    EXPECT_EQ(Column(due, 5), (QStringList{"overdue by 20 days", "due today"}));

    window.DueWithin()->setValue(17); // K2 is due 2025-12-20
    EXPECT_EQ(Column(due, 0), (QStringList{"H1", "M3", "K2"}));
    EXPECT_EQ(due.item(2, 2)->text(), QStringLiteral("2025-11-20"));
    EXPECT_EQ(due.item(2, 5)->text(), QStringLiteral("due in 17 days"));

    window.SetToday(*DayOfText("2025-11-05"));
    EXPECT_EQ(Column(due, 0), (QStringList{"H1"})) << "due 2025-11-13, within 17 days";
}

TEST_F(HistoryWindowFind, FindsInterlocksByTheFieldChosenAndTakesAQueryAsWritten) {
    HistoryWindow& window = *m_window;
    QTableWidget& interlocks = *window.Interlocks();
    ASSERT_EQ(Column(interlocks, 0), (QStringList{"H1", "K2", "M3"}));
    EXPECT_EQ(window.PageText(), QStringLiteral("Rows 1-3 of 3"));
    EXPECT_EQ(interlocks.horizontalHeaderItem(4)->text(), QStringLiteral("Driver"));
    EXPECT_EQ(Column(interlocks, 4), (QStringList{"Anna O'Brien", "", "Bob Smith"}));

    struct Case {
        const char* field;
        const char* text;
        QStringList found;
    };
    for (const Case& c :
         {Case{"Any field", "smith", {"M3"}}, Case{"Any field", "k2", {"K2"}},
          Case{"Driver", "o'brien", {"H1"}}, Case{"Driver", "K2", {}},
          Case{"Vehicle", "AB_12", {"H1"}}, Case{"Vehicle", "ab", {"H1", "M3"}},
          Case{"Serial number", "%", {}}, Case{"Any field", "", {"H1", "K2", "M3"}}}) {
        window.FindIn()->setCurrentText(QString::fromUtf8(c.field));
        window.Filter()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(Column(interlocks, 0), c.found) << c.field << ": " << c.text;
        EXPECT_EQ(window.PageText(), c.found.isEmpty()
                                         ? QStringLiteral("No interlock found")
                                         : QStringLiteral("Rows 1-%1 of %1").arg(c.found.size()))
            << c.field << ": " << c.text;
    }
    // What was found is what is chosen from: its uploads show.
    window.Filter()->setText(QStringLiteral("M3"));
    interlocks.selectRow(0);
    EXPECT_EQ(window.Uploads()->rowCount(), 1);
}

// The page shown and the due list, written as CSV, read back as the window shows them; a folder
// that is not there is said, and nothing is written.
TEST_F(HistoryWindowFind, ExportsWhatItShowsAsCsv) {
    HistoryWindow& window = *m_window;
    window.Filter()->setText(QStringLiteral("ab"));
    const fs::path interlocksCsv = m_folder.Path() / "interlocks.csv";
    ASSERT_EQ(window.ExportShown(QString::fromStdString(interlocksCsv.string())), QString());
    const QTableWidget& interlocks = *window.Interlocks();
    QString expected =
        QStringLiteral("Serial number,Uploads,Last upload,Last comparison,Driver\r\n");
    for (int row = 0; row < interlocks.rowCount(); ++row) {
        expected += QStringLiteral("%1,1,%2,%3,%4\r\n")
                        .arg(interlocks.item(row, 0)->text(), interlocks.item(row, 2)->text(),
                             interlocks.item(row, 3)->text(), interlocks.item(row, 4)->text());
    }
    EXPECT_EQ(interlocks.rowCount(), 2);
    EXPECT_EQ(test::ReadFile(interlocksCsv), expected.toStdString());

    window.Views()->setCurrentIndex(1);
    const fs::path dueCsv = m_folder.Path() / "due.csv";
    ASSERT_EQ(window.ExportShown(QString::fromStdString(dueCsv.string())), QString());
    EXPECT_EQ(test::ReadFile(dueCsv),
              "Serial number,Driver,Last visit,Interval (days),Due,State\r\n"
              "H1,Anna O'Brien,never visited,10,2025-11-13,overdue by 20 days\r\n"
              "M3,Bob Smith,never visited,30,2025-12-03,due today\r\n");

    const fs::path nowhere = m_folder.Path() / "no such folder" / "due.csv";
    const QString said = window.ExportShown(QString::fromStdString(nowhere.string()));
    EXPECT_TRUE(said.startsWith(QStringLiteral("Cannot write "))) << said.toStdString();
    EXPECT_FALSE(fs::exists(nowhere));
}

// 450 interlocks: pages of 200, Next and Previous stop at the ends, the last page is short.
TEST(HistoryWindowPages, PagesThroughACatalogueLargerThanAPage) {
    test::DataFolderFixture folder;
    const HistoryLocation location = SqliteLocation{folder.Path() / "history.sqlite"};
    {
        HistoryDatabase db(location);
        for (int i = 0; i < 450; ++i) {
            CatalogEntry e;
            e.serialNo = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
            e.archivePath = e.serialNo + "/" + e.serialNo + ".ch";
            e.uploadedUtc = "2025-11-03T10:00:00Z";
            ASSERT_TRUE(db.Insert(e, false)) << db.error();
        }
    }
    HistoryWindow window(location, folder.Path(), &NotCompared);
    window.show();
    window.Reload();
    const QTableWidget& interlocks = *window.Interlocks();
    const auto button = [&](const QString& text) {
        for (QPushButton* found : window.findChildren<QPushButton*>()) {
            if (found->text() == text) {
                return found;
            }
        }
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* const next = button(QStringLiteral("&Next"));
    QPushButton* const previous = button(QStringLiteral("P&revious"));
    ASSERT_TRUE(next && previous);
    struct Step {
        void (HistoryWindow::*move)();
        const char* page;
        const char* first;
        const char* last;
    };
    for (const Step& step :
         {Step{nullptr, "Rows 1-200 of 450", "S0000", "S0199"},
          Step{&HistoryWindow::ShowNextPage, "Rows 201-400 of 450", "S0200", "S0399"},
          Step{&HistoryWindow::ShowNextPage, "Rows 401-450 of 450", "S0400", "S0449"},
          Step{&HistoryWindow::ShowNextPage, "Rows 401-450 of 450", "S0400", "S0449"},
          Step{&HistoryWindow::ShowPreviousPage, "Rows 201-400 of 450", "S0200", "S0399"},
          Step{&HistoryWindow::ShowFirstPage, "Rows 1-200 of 450", "S0000", "S0199"},
          Step{&HistoryWindow::ShowPreviousPage, "Rows 1-200 of 450", "S0000", "S0199"},
          Step{&HistoryWindow::ShowLastPage, "Rows 401-450 of 450", "S0400", "S0449"}}) {
        if (step.move) {
            (window.*step.move)();
        }
        EXPECT_EQ(window.PageText(), QString::fromLatin1(step.page));
        EXPECT_EQ(next->isEnabled(), std::string_view(step.last) != "S0449") << step.page;
        EXPECT_EQ(previous->isEnabled(), std::string_view(step.first) != "S0000") << step.page;
        ASSERT_GT(interlocks.rowCount(), 0);
        EXPECT_EQ(interlocks.item(0, 0)->text(), QString::fromLatin1(step.first)) << step.page;
        EXPECT_EQ(interlocks.item(interlocks.rowCount() - 1, 0)->text(),
                  QString::fromLatin1(step.last))
            << step.page;
    }
}

} // namespace
} // namespace pelmar41
