// The History window's Client Details... in the real widgets (offscreen): the chosen interlock's
// details edited, saved, kept on Cancel, refused when too long, and deleted while its uploads stay.
#include "history/catalogue/ClientDetailsStore.h"
#include "history/ui/ClientDetailsDialog.h"
#include "history/ui/HistoryWindow.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/history/HistoryFixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::LogText;

class ClientDetailsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.Archive("CW1", 0, LogText("CW1", {"2025-01-01 08:00:00"}));
        m_folder.Archive("CW1", 60, LogText("CW1", {"2025-01-01 08:00:00"}));
    }
    HistoryLocation Location() const { return SqliteLocation{m_folder.Path() / "history.sqlite"}; }
    ClientDetails Kept() const {
        const ClientDetailsRead read = LoadClientDetails(Location(), "CW1");
        EXPECT_TRUE(read.details) << read.error;
        return read.details.value_or(ClientDetails{});
    }
    // Opens the dialog of the chosen interlock, lets `fill` change its lines and ends it with
    // `button`.
    void Edit(HistoryWindow& window, const std::function<void(ClientDetailsDialog&)>& fill,
              QPushButton* (ClientDetailsDialog::*button)() const) {
        window.EditClientDetails();
        ClientDetailsDialog* dialog = window.ClientDialog();
        ASSERT_NE(dialog, nullptr);
        fill(*dialog);
        (dialog->*button)()->click();
        EXPECT_FALSE(dialog->isVisible());
    }

    test::DataFolderFixture m_folder;
};

TEST_F(ClientDetailsWindow, DetailsAreEditedSavedAndDeletedWhileTheUploadsStay) {
    HistoryWindow window(Location(), m_folder.Path(), &NotCompared);
    window.show();
    window.Reload();
    window.EditClientDetails();
    EXPECT_EQ(window.ClientDialog(), nullptr);
    EXPECT_NE(window.ComparisonText().indexOf(QStringLiteral("Choose an interlock")), -1);

    window.Interlocks()->selectRow(0);
    Edit(
        window,
        [](ClientDetailsDialog& dialog) {
            EXPECT_TRUE(dialog.Details().Empty());
            dialog.Editor(ClientField::Driver)->setText(QStringLiteral("  Jo Private  "));
            dialog.Editor(ClientField::Agent)->setText(QStringLiteral("Pat \u00C5gent"));
        },
        &ClientDetailsDialog::SaveButton);
    ClientDetails expected;
    expected[ClientField::Driver] = "Jo Private";
    expected[ClientField::Agent] = "Pat \u00C5gent";
    EXPECT_EQ(Kept(), expected);
    EXPECT_NE(window.StatusText().indexOf(QStringLiteral("details of CW1 are kept")), -1)
        << window.StatusText().toStdString();
    EXPECT_EQ(window.StatusText().indexOf(QStringLiteral("Private")), -1);

    // The dialog opens with what is kept; Cancel changes nothing.
    window.EditClientDetails();
    ClientDetailsDialog* reopened = window.ClientDialog();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Editor(ClientField::Driver)->text(), QStringLiteral("Jo Private"));
    reopened->Editor(ClientField::Driver)->setText(QStringLiteral("Changed"));
    reopened->reject();
    EXPECT_EQ(Kept(), expected);

    // A value over the length kept (in bytes) is refused without being repeated.
    Edit(
        window,
        [](ClientDetailsDialog& dialog) {
            dialog.Editor(ClientField::Address)
                ->setText(QStringLiteral("Hidden ") + QString(300, QChar(0x00E9)));
        },
        &ClientDetailsDialog::SaveButton);
    EXPECT_EQ(Kept(), expected);
    EXPECT_NE(window.StatusText().indexOf(QStringLiteral("at most 500")), -1)
        << window.StatusText().toStdString();
    EXPECT_EQ(window.StatusText().indexOf(QStringLiteral("Hidden")), -1);

    Edit(
        window, [](ClientDetailsDialog&) {}, &ClientDetailsDialog::DeleteButton);
    EXPECT_TRUE(Kept().Empty());
    EXPECT_NE(window.StatusText().indexOf(QStringLiteral("its uploads stay")), -1);
    window.Reload();
    window.Interlocks()->selectRow(0);
    EXPECT_EQ(window.Uploads()->rowCount(), 2);
}

// The two dates are date fields: a kept date shown as a date, each kept to its plausible range,
// "Not known" leaves one blank, and a kept value that is no date stays as it was (and is said to
// be none) until the agent gives a date.
TEST(ClientDetailsDialogDates, DatesAreDatesInTheirPlausibleRange) {
    ClientDetails kept;
    kept[ClientField::Born] = "1984-02-29";
    kept[ClientField::Fitted] = "32/13/1984";
    ClientDetailsDialog dialog(QStringLiteral("CW1"), kept);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(dialog.Editor(ClientField::Born), nullptr);
    QDateEdit* born = dialog.DateEditor(ClientField::Born);
    QDateEdit* fitted = dialog.DateEditor(ClientField::Fitted);
    ASSERT_NE(born, nullptr);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(dialog.DateEditor(ClientField::Driver), nullptr);
    EXPECT_EQ(born->date(), QDate(1984, 2, 29));
    EXPECT_EQ(born->maximumDate(), today.addYears(-14));
    EXPECT_EQ(born->minimumDate(), today.addYears(-120).addDays(-1));
    EXPECT_EQ(fitted->maximumDate(), today);
    EXPECT_EQ(fitted->date(), fitted->minimumDate()); // blank: the kept value is no date
    EXPECT_FALSE(dialog.NoteLabel()->isHidden());
    EXPECT_NE(dialog.NoteLabel()->text().indexOf(QStringLiteral("date the interlock was fitted")),
              -1)
        << dialog.NoteLabel()->text().toStdString();
    EXPECT_EQ(dialog.NoteLabel()->text().indexOf(QStringLiteral("32/13")), -1);
    EXPECT_EQ(dialog.Details(), kept);

    // A day later than today cannot be set: the field stops at today.
    fitted->setDate(today.addDays(30));
    EXPECT_EQ(fitted->date(), today);
    dialog.SetDate(ClientField::Fitted, QDate(2024, 5, 1));
    EXPECT_EQ(dialog.Details()[ClientField::Fitted], "2024-05-01");
    for (QToolButton* button : dialog.findChildren<QToolButton*>()) {
        if (button->text() == QStringLiteral("Not known")) {
            button->click();
        }
    }
    EXPECT_EQ(dialog.Details()[ClientField::Fitted], "");
    EXPECT_EQ(dialog.Details()[ClientField::Born], "");
}

} // namespace
} // namespace pelmar41
