// "Month select" under the offscreen platform: order, preselection, OK and Cancel.
#include "reports/engine/MonthList.h"
#include "reports/ui/CMonthSelectDlg.h"
#include "tests/TableKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Oldest first: the order BuildMonthList gives and the dialog reverses.
const std::vector<std::string> kMonths{"2024-11", "2024-12", "2025-01"};

QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) {
        items << combo.itemText(i);
    }
    return items;
}

// Runs the dialog; `act` is called once it shows.
int RunDialog(CMonthSelectDlg& dialog, const std::function<void(CMonthSelectDlg&)>& act) {
    // singleShot(0) queues act for the event loop that exec starts, so act runs while the dialog
    // is shown. Binding it to &dialog ties the call to the dialog object.
    QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
    return dialog.exec();
}

void Click(CMonthSelectDlg& dialog, const char* button) {
    // Buttons are looked up by object name, IDOK or IDCANCEL.
    dialog.findChild<QPushButton*>(button)->click();
}

TEST(MonthListTest, BuildMonthListRefillsInTableOrder) {
    using pelmar41::test::Month;
    // The months are given out of order, and the list still comes out oldest first.
    pelmar41::MonthlyCounts table{
        {Month("2025-01"), {}}, {Month("2024-11"), {}}, {Month("2024-12"), {}}};
    // The stale entries must be replaced, not appended to.
    std::vector<std::string> list{"stale", "entries"};
    // BuildMonthList returns the same list it filled.
    EXPECT_EQ(&pelmar41::BuildMonthList(table, list), &list);
    EXPECT_EQ(list, kMonths);
    EXPECT_EQ(pelmar41::MonthChoicesNewestFirst(list),
              (std::vector<std::string>{"2025-01", "2024-12", "2024-11"}));
}

// The last month listed first and preselected; OK gives the month selected, Cancel none.
TEST(MonthSelectDlgTest, LastMonthFirstAndSelectedOkGivesTheSelectionCancelNothing) {
    struct Case {
        const char* what;
        bool pickLastItem;
        const char* button;
        int result;
        std::string month;
    };
    const Case cases[] = {
        {"OK on the preselected month", false, "IDOK", QDialog::Accepted, "2025-01"},
        {"OK on the last item: the table's first month", true, "IDOK", QDialog::Accepted,
         "2024-11"},
        {"Cancel", false, "IDCANCEL", QDialog::Rejected, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMonthSelectDlg dialog;
        // The dialog keeps a pointer, not a copy, so the list must outlive every exec.
        dialog.m_pMonthList = &kMonths;
        QStringList shown;
        int selected = -1;
        const int result = RunDialog(dialog, [&](CMonthSelectDlg& d) {
            shown = Items(*d.m_cbMonth);
            // Index 0 is the newest month, which is the preselection.
            selected = d.m_cbMonth->currentIndex();
            if (c.pickLastItem) {
                // The last item is the oldest month, 2024-11.
                d.m_cbMonth->setCurrentIndex(d.m_cbMonth->count() - 1);
            }
            Click(d, c.button);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(shown, (QStringList{"2025-01", "2024-12", "2024-11"}));
        EXPECT_EQ(selected, 0);
        // After Cancel, m_strMonth is empty.
        EXPECT_EQ(dialog.m_strMonth, c.month);
        EXPECT_EQ(dialog.windowTitle(), "Month select");
        EXPECT_FALSE(dialog.m_cbMonth->isEditable()); // only a listed month can be chosen
    }
}

TEST(MonthSelectDlgTest, SecondOpeningShowsNoLeftovers) {
    CMonthSelectDlg dialog;
    dialog.m_pMonthList = &kMonths;
    RunDialog(dialog, [](CMonthSelectDlg& d) { Click(d, "IDCANCEL"); });
    const std::vector<std::string> shorter{"2025-02"};
    // A shorter list shows that the combo is refilled on the next exec, not appended to.
    dialog.m_pMonthList = &shorter;
    QStringList shown;
    RunDialog(dialog, [&](CMonthSelectDlg& d) {
        shown = Items(*d.m_cbMonth);
        Click(d, "IDOK");
    });
    EXPECT_EQ(shown, QStringList{"2025-02"});
    EXPECT_EQ(dialog.m_strMonth, "2025-02");
}

TEST(MonthSelectDlgTest, ChooseMonthInDialogGivesTheMonthOrNothing) {
    // ChooseMonthInDialog builds its own dialog, so the queued action finds it among the visible
    // top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CMonthSelectDlg*>(widget);
                dialog && dialog->isVisible()) {
                Click(*dialog, "IDOK");
            }
        }
    });
    EXPECT_EQ(ChooseMonthInDialog(kMonths), std::optional<std::string>("2025-01"));
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CMonthSelectDlg*>(widget);
                dialog && dialog->isVisible()) {
                // reject() behaves like Cancel, so no month is returned.
                dialog->reject();
            }
        }
    });
    EXPECT_EQ(ChooseMonthInDialog(kMonths), std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the dialogs run without a display, unless a platform was already
    // chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QApplication must exist before any widget is built, so it is created before the tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
