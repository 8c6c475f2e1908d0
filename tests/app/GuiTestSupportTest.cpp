// The test helpers themselves: a file dialog answered by ChooseFileAndAccept returns exactly the
// chosen path, whatever the dialog suggested and wherever its focus is.
#include "tests/app/GuiTestSupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Run twice, with the focus on the dialog's name field and away from it, because selectFile alone
// leaves a focused name field as it was. The returned path must be the chosen one both times.
TEST(GuiTestSupportTest, ChooseFileAndAcceptReturnsTheChosenPath) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString suggested = dir.filePath(QStringLiteral("suggested name.xlsx"));
    const QString chosen = dir.filePath(QStringLiteral("chosen.xlsx"));
    for (const bool focusOnName : {false, true}) {
        SCOPED_TRACE(focusOnName ? "name field focused" : "focus elsewhere");
        // The watcher gets the one file dialog that getSaveFileName opens modally. Focusing
        // fileNameEdit first acts like a user who has clicked into the field.
        pelmar41::test::ModalWatcher watcher([&](QWidget& modal) {
            if (auto* name = modal.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name != nullptr && focusOnName) {
                modal.activateWindow();
                name->setFocus();
            }
            pelmar41::test::ChooseFileAndAccept(modal, chosen);
        });
        // DontUseNativeDialog gives Qt's own widget, whose fileNameEdit field ChooseFileAndAccept
        // fills in.
        const QString answer = QFileDialog::getSaveFileName(
            nullptr, QStringLiteral("Save report"), suggested,
            QStringLiteral("Excel workbook (*.xlsx)"), nullptr, QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(watcher.Count(), 1);
        EXPECT_EQ(answer, chosen);
    }
}

TEST(GuiTestSupportTest, ChooseFileAndAcceptEndsADialogThatRefusesTheName) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    // A missing file makes the open dialog refuse the name and raise a warning.
    // ChooseFileAndAccept closes the warning with its own watcher, then rejects the dialog, so
    // getOpenFileName returns an empty string instead of waiting.
    pelmar41::test::ModalWatcher watcher([&](QWidget& modal) {
        pelmar41::test::ChooseFileAndAccept(modal, missing); // a warning box is closed as well
    });
    const QString answer =
        QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open"), dir.path(), QString(),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(answer, QString());
}

} // namespace
