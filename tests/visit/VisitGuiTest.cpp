// Com > Service Visit... in the real window (offscreen) against interlock-sim: the units and
// search dialogs of Upload, the download, then the log saved and the pack made in the Service
// Visit dialog, recorded in the history and offered to open; the client's details are offered
// before the pack, prefilled from the history, and what the agent changes is kept and used.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "reports/visitui/VisitDialog.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/upload/SimProcess.h"
#include "tests/visit/VisitTestSupport.h"
#include "upload/history/ClientDetailsStore.h"
#include "upload/history/UploadHistory.h"
#include "upload/historyui/ClientDetailsDialog.h"
#include "upload/link/LogFiles.h"
#include "upload/ui/CSearchDeviceDlg.h"
#include "upload/ui/CSetProjectInfoDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::ModalWatcher;

TEST(VisitGuiTest, ServiceVisitUploadsChecksTheClientsDetailsThenMakesThePackAndOffersIt) {
    test::TempFolder data;
    SetDataFolder(data.Path());
    const SqliteLocation database{fs::path(data.Path()) / "history.sqlite"};
    ClientDetails kept;
    kept[ClientField::Driver] = "Ann O'Neil & <Co>";
    kept[ClientField::Licence] = "L-0042";
    kept[ClientField::Agent] = "Pat Agent";
    ASSERT_EQ(SaveClientDetails(database, "P41A00000012345", kept), "");
    // The agent corrects the licence number and adds the vehicle.
    ClientDetails checked = kept;
    checked[ClientField::Licence] = "L-0043";
    checked[ClientField::Vehicle] = "AB 12 CDE";
    CTavrinApp app;
    ASSERT_TRUE(app.InitInstance());
    test::RecordingPresenter messages(app.MainFrame()->View());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    test::SimProcess sim({"--fast", "--seed", "5", "--months", "2"});
    ::setenv("PELMAR41_PORTS", sim.Port().c_str(), 1);

    QStringList opened;
    VisitPackResult pack;
    bool dialogSeen = false;
    std::optional<ClientDetails> offered;
    const ModalWatcher watcher([&](QWidget& modal) {
        if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
            for (QPushButton* button : settings->findChildren<QPushButton*>()) {
                if (button->text() == "OK") {
                    button->click();
                }
            }
        } else if (auto* details = qobject_cast<ClientDetailsDialog*>(&modal)) {
            offered = details->Details();
            for (const ClientFieldInfo& info : kClientFields) {
                details->Editor(info.field)->setText(QString::fromStdString(checked[info.field]));
            }
            details->SaveButton()->click();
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
    // Offered as the history kept them, kept as the agent changed them, and in the pack's forms.
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->values, kept.values);
    const ClientDetailsRead read = LoadClientDetails(database, "P41A00000012345");
    ASSERT_TRUE(read.details) << read.error;
    EXPECT_EQ(read.details->values, checked.values);
    EXPECT_EQ(test::ClientDetailsMissingFromPack(pack.folder, checked), std::vector<std::string>{});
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
