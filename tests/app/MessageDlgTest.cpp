// The message dialog: its template and its growth for long texts; the view's presenter.
#include "app/shell/CMessageDlg.h"
#include "tests/app/GuiTestSupport.h"
#include "widgets/DialogUnits.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace pelmar41;
using pelmar41::test::CloseModal;
using pelmar41::test::ModalWatcher;
using pelmar41::test::RecordingPresenter;

namespace {

// Sizes and places are given in dialog units converted with the dialog's own font, so the checks
// hold whatever font the platform supplies.
TEST(MessageDlgTest, FollowsItsTemplate) {
    CMessageDlg dialog;
    dialog.SetMessage(QStringLiteral("please upload data!"));
    const DialogUnits units(dialog.font());
    EXPECT_EQ(dialog.windowTitle(), "Pelmar41");
    EXPECT_EQ(dialog.size(), units.Size(147, 52));
    const auto labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "please upload data!");
    // Only the label's top-left corner is pinned, because its size grows with the text, as the
    // next test checks.
    EXPECT_EQ(labels[0]->geometry().topLeft(), units.Rect(24, 15, 111, 8).topLeft());
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "OK");
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_EQ(buttons[0]->geometry(), units.Rect(90, 31, 50, 14));
}

TEST(MessageDlgTest, GrowsSoALongTextStaysReadable) {
    // Two texts too long for the template's label width: a sentence that must wrap, and a long
    // path with few places to break.
    const QString cases[] = {
        QStringLiteral("The upload ended after 1234 records; the log text and the archive were "
                       "written, and the four reports can now be built from the tables."),
        QStringLiteral("Written: /home/agent/.local/share/Pelmar41/ABC123456789012/"
                       "ABC123456789012-20250314-081502.ch"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        CMessageDlg dialog;
        dialog.SetMessage(text);
        const QLabel* label = dialog.findChild<QLabel*>();
        const QPushButton* ok = dialog.findChild<QPushButton*>();
        // The label must be at least as tall as its wrapped text needs at its width. It must also
        // end above the OK button, and neither may reach past the dialog's right edge.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->geometry().bottom(), ok->geometry().top()) << "text and OK overlap";
        EXPECT_LE(ok->geometry().right(), dialog.width());
        EXPECT_LE(label->geometry().right(), dialog.width());
    }
}

TEST(MessageDlgTest, ShowRunsModallyUntilOk) {
    QString shown;
    // Show runs the dialog modally. The watcher reads the message and clicks the only button,
    // which is what ends Show.
    ModalWatcher watcher([&](QWidget& modal) {
        auto* dialog = qobject_cast<CMessageDlg*>(&modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->Message();
        modal.findChild<QPushButton*>()->click();
    });
    CMessageDlg::Show(nullptr, QStringLiteral("Save Txt File"));
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(shown, "Save Txt File");
}

// A view tells its own presenter, not another view's; without one handed in, the desktop's.
TEST(MessageDlgTest, EachViewTellsThePresenterItWasHanded) {
    // Both views start with the desktop presenter. Each RecordingPresenter takes over only the
    // view it was handed, and when the block ends its destructor hands the desktop presenter back.
    // With no tables set, each report command records "please upload data!".
    CTavrinView first;
    CTavrinView second;
    EXPECT_EQ(&first.Presenter(), &DesktopPresenter());
    {
        RecordingPresenter toFirst(first);
        RecordingPresenter toSecond(second);
        first.OnExceptionalEvents();
        second.OnReviewEvents();
        second.OnMonthlySummary();
        EXPECT_EQ(toFirst.Messages(), QStringList{"please upload data!"});
        EXPECT_EQ(toSecond.Messages(), (QStringList{"please upload data!", "please upload data!"}));
        EXPECT_EQ(&first.Presenter(), &toFirst);
    }
    EXPECT_EQ(&first.Presenter(), &DesktopPresenter());
    EXPECT_EQ(&second.Presenter(), &DesktopPresenter());
}

} // namespace
