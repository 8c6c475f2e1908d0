// The review window of a log the history knows: the comparison with the interlock's previous
// upload is in the findings pane, and an item leads to its line in the main view.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "history/catalogue/ProgramComparison.h"
#include "history/catalogue/UploadHistory.h"
#include "review/ui/ReviewWindow.h"
#include "tests/TestFiles.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/history/HistoryFixture.h"
#include "upload/link/LogFiles.h"

#include <QListWidget>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using test::LogText;

QStringList Texts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.item(i)->text();
    }
    return texts;
}

TEST(ReviewComparisonWindow, TheFindingsPaneShowsTheComparisonOfACataloguedLog) {
    test::DataFolderFixture folder;
    const std::string older = folder.Archive(
        "RW1", 0,
        LogText("RW1", {"2025-01-01 08:00:00", "2025-01-02 08:00:00", "2025-01-03 08:00:00"}));
    const std::string newer =
        folder.Archive("RW1", 60,
                       LogText("RW1", {"2025-01-01 08:00:00", "2025-01-02 09:00:00",
                                       "2025-01-03 08:00:00", "2025-01-05 08:00:00"}));
    UploadHistory history(SqliteLocation{folder.Path() / "history.sqlite"}, folder.Path(),
                          ProgramCompareHook());
    ASSERT_TRUE(history.Open()) << history.error();
    ASSERT_EQ(history.CatchUp(false).added, 2u);

    SetDataFolder(folder.Path());
    CTavrinApp app;
    ASSERT_TRUE(app.InitInstance());
    CTavrinView& view = app.MainFrame()->View();
    view.OpenLog(QString::fromStdString((folder.Path() / newer).string()));
    view.OnReviewEvents();
    ASSERT_NE(view.ReviewWindow(), nullptr);
    QListWidget& findings = view.ReviewWindow()->FindingsList();
    const QStringList texts = Texts(findings);
    const QString changed =
        QStringLiteral("Changed: 1 record of the previous upload (record 2, line 4), on "
                       "2025-01-02 09:00:00, reads differently in this upload (record 2, line 4).");
    ASSERT_TRUE(texts.contains(changed)) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Since the upload of 2025-11-03: 1 new record; 1 "
                                              "record of that upload changed.")))
        << texts.join('\n').toStdString();
    // Double-clicking the item shows its line of this upload.
    QListWidgetItem* item = findings.item(static_cast<int>(texts.indexOf(changed)));
    emit findings.itemDoubleClicked(item);
    EXPECT_EQ(view.textCursor().blockNumber(), 3);

    // Another log, one the history does not know: the comparison went with the log it belonged to.
    const std::filesystem::path outside = folder.Path() / "outside.txt";
    test::WriteFile(outside, LogText("RW1", {"2025-01-06 08:00:00"}));
    view.OpenLog(QString::fromStdString(outside.string()));
    for (const QString& text : Texts(findings)) {
        EXPECT_FALSE(text.contains(QStringLiteral("upload"))) << text.toStdString();
    }
    SetDataFolder({});
}

} // namespace
} // namespace pelmar41
