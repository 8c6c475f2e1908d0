// Com > Service Visit... in the real window (offscreen) against interlock-sim: the units and
// search dialogs of Upload, the download, then the log saved and the pack made in the Service
// Visit dialog, recorded in the history and offered to open.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "reports/visitui/VisitDialog.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/upload/SimProcess.h"
#include "tests/visit/VisitTestSupport.h"
#include "upload/history/UploadHistory.h"
#include "upload/link/LogFiles.h"
#include "upload/ui/CSearchDeviceDlg.h"
#include "upload/ui/CSetProjectInfoDlg.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::ModalWatcher;

TEST(VisitGuiTest, ServiceVisitUploadsThenMakesThePackAndOffersIt) {
    test::TempFolder data;
    SetDataFolder(data.Path());
    CTavrinApp app;
    ASSERT_TRUE(app.InitInstance());
    test::RecordingPresenter messages(app.MainFrame()->View());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    test::SimProcess sim({"--fast", "--seed", "5", "--months", "2"});
    ::setenv("PELMAR41_PORTS", sim.Port().c_str(), 1);

    QStringList opened;
    VisitPackResult pack;
    bool dialogSeen = false;
    const ModalWatcher watcher([&](QWidget& modal) {
        if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
            for (QPushButton* button : settings->findChildren<QPushButton*>()) {
                if (button->text() == "OK") {
                    button->click();
                }
            }
        } else if (auto* visit = qobject_cast<VisitDialog*>(&modal)) {
            // Modal from its first step: its end is waited for while the pack is made.
            auto* poll = new QTimer(visit);
            QObject::connect(poll, &QTimer::timeout, visit, [&, visit, poll] {
                if (!visit->CloseButton()->isEnabled()) {
                    return;
                }
                poll->stop();
                dialogSeen = true;
                pack = visit->Result();
                visit->SetOpener([&](const QString& path) { opened << path; });
                if (visit->OpenButton()->isEnabled()) {
                    visit->OpenButton()->click();
                }
                visit->CloseButton()->click();
            });
            poll->start(10);
        } else if (qobject_cast<CSearchDeviceDlg*>(&modal) != nullptr) {
            // The worker closes it once the device answers.
        } else {
            test::CloseModal(modal);
        }
    });
    ASSERT_TRUE(app.MainFrame()->OnCommand(ID_SERVICE_VISIT));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogSeen; }, 120000))
        << messages.Messages().join("|").toStdString();
    ::unsetenv("PELMAR41_PORTS");

    ASSERT_TRUE(pack.ok()) << pack.error;
    EXPECT_EQ(pack.period, "2025-01 to 2025-02");
    EXPECT_EQ(opened, QStringList{QString::fromStdString((pack.folder / "visit.pdf").string())});
    EXPECT_TRUE(fs::exists(fs::path(data.Path()) / "P41A00000012345.txt"));
    EXPECT_EQ(test::FolderNames(fs::path(data.Path()) / "P41A00000012345" / "visits"),
              std::vector<std::string>{pack.folder.filename().native()});
    UploadHistory history(SqliteLocation{fs::path(data.Path()) / "history.sqlite"}, data.Path());
    const auto packs = history.VisitPacks("P41A00000012345");
    ASSERT_TRUE(packs) << history.error();
    ASSERT_EQ(packs->size(), 1u);
    EXPECT_EQ(fs::path(data.Path()) / packs->front().packPath, pack.folder);

    SetDataFolder({});
}

} // namespace
} // namespace pelmar41
