// Com > Service Visit... in the real window (offscreen) against interlock-sim: the units and
// search dialogs of Upload, the download, then the log saved and the pack made in the Service
// Visit dialog, recorded in the history and offered to open; the client's details are offered
// before the pack, prefilled from the history, and what the agent changes is kept and used, or
// Cancel there ends the visit without a pack.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/UploadHistory.h"
#include "history/ui/ClientDetailsDialog.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/upload/SimProcess.h"
#include "tests/visit/VisitTestSupport.h"
#include "upload/link/LogFiles.h"
#include "upload/ui/CSearchDeviceDlg.h"
#include "upload/ui/CSetProjectInfoDlg.h"
#include "visit/ui/VisitDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::ModalWatcher;

// How the Service Visit dialog ended.
struct VisitEnd {
    bool seen = false;
    VisitPackResult pack;
    QString text;
    QStringList opened; // what Open Pack opened
};

// Com > Service Visit... in the window against the simulator (two months), the client's details
// dialog answered by `answer`; the visit dialog's end is recorded, Open Pack clicked when it can.
VisitEnd RunServiceVisit(const std::function<void(ClientDetailsDialog&)>& answer) {
    CTavrinApp app;
    EXPECT_TRUE(app.InitInstance());
    test::RecordingPresenter messages(app.MainFrame()->View());
    EXPECT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    test::SimProcess sim({"--fast", "--seed", "5", "--months", "2"});
    ::setenv("PELMAR41_PORTS", sim.Port().c_str(), 1);

    VisitEnd end;
    const ModalWatcher watcher([&](QWidget& modal) {
        if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
            for (QPushButton* button : settings->findChildren<QPushButton*>()) {
                if (button->text() == "OK") {
                    button->click();
                }
            }
        } else if (auto* details = qobject_cast<ClientDetailsDialog*>(&modal)) {
            answer(*details);
        } else if (auto* visit = qobject_cast<VisitDialog*>(&modal)) {
            // Modal from its first step: its end is waited for while the pack is made.
            auto* poll = new QTimer(visit);
            QObject::connect(poll, &QTimer::timeout, visit, [&, visit, poll] {
                if (!visit->CloseButton()->isEnabled()) {
                    return;
                }
                poll->stop();
                end.seen = true;
                end.pack = visit->Result();
                end.text = visit->StepText();
                visit->SetOpener([&](const QString& path) { end.opened << path; });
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
    EXPECT_TRUE(app.MainFrame()->OnCommand(ID_SERVICE_VISIT));
    EXPECT_TRUE(QTest::qWaitFor([&] { return end.seen; }, 120000))
        << messages.Messages().join("|").toStdString();
    ::unsetenv("PELMAR41_PORTS");
    return end;
}

class VisitGuiTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolder(m_data.Path());
        m_kept[ClientField::Driver] = "Ann O'Neil & <Co>";
        m_kept[ClientField::Licence] = "L-0042";
        m_kept[ClientField::Agent] = "Pat Agent";
        ASSERT_EQ(SaveClientDetails(Database(), kSerialNo, m_kept), "");
    }
    void TearDown() override { SetDataFolder({}); }
    fs::path Data() const { return fs::path(m_data.Path()); }
    SqliteLocation Database() const { return SqliteLocation{Data() / "history.sqlite"}; }
    ClientDetails Kept() const {
        const ClientDetailsRead read = LoadClientDetails(Database(), kSerialNo);
        EXPECT_TRUE(read.details) << read.error;
        return read.details.value_or(ClientDetails{});
    }

    static constexpr char kSerialNo[] = "P41A00000012345";
    test::TempFolder m_data;
    ClientDetails m_kept;
};

TEST_F(VisitGuiTest, ServiceVisitUploadsChecksTheClientsDetailsThenMakesThePackAndOffersIt) {
    // The agent corrects the licence number and adds the vehicle.
    ClientDetails checked = m_kept;
    checked[ClientField::Licence] = "L-0043";
    checked[ClientField::Vehicle] = "AB 12 CDE";
    std::optional<ClientDetails> offered;
    const VisitEnd end = RunServiceVisit([&](ClientDetailsDialog& details) {
        offered = details.Details();
        for (const ClientFieldInfo& info : kClientFields) {
            details.Editor(info.field)->setText(QString::fromStdString(checked[info.field]));
        }
        details.SaveButton()->click();
    });
    const VisitPackResult& pack = end.pack;
    ASSERT_TRUE(pack.ok()) << pack.error;
    // Offered as the history kept them, kept as the agent changed them, and in the pack's forms.
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->values, m_kept.values);
    EXPECT_EQ(Kept().values, checked.values);
    EXPECT_EQ(test::ClientDetailsMissingFromPack(pack.folder, checked), std::vector<std::string>{});
    EXPECT_EQ(pack.period, "2025-01 to 2025-02");
    EXPECT_EQ(end.opened,
              QStringList{QString::fromStdString((pack.folder / "visit.pdf").string())});
    EXPECT_TRUE(fs::exists(Data() / "P41A00000012345.txt"));
    EXPECT_EQ(test::FolderNames(Data() / "P41A00000012345" / "visits"),
              std::vector<std::string>{pack.folder.filename().native()});
    UploadHistory history(Database(), m_data.Path());
    const auto packs = history.VisitPacks(kSerialNo);
    ASSERT_TRUE(packs) << history.error();
    ASSERT_EQ(packs->size(), 1u);
    EXPECT_EQ(Data() / packs->front().packPath, pack.folder);
}

// Cancel in the client's details ends the visit there: the log and the archive are kept, no
// pack is made and the details stay as they were.
TEST_F(VisitGuiTest, CancelInTheClientsDetailsKeepsTheUploadAndMakesNoPack) {
    const VisitEnd end = RunServiceVisit([](ClientDetailsDialog& details) {
        details.Editor(ClientField::Licence)->setText(QStringLiteral("L-9999"));
        details.reject();
    });
    EXPECT_FALSE(end.pack.ok());
    EXPECT_TRUE(end.pack.stopped);
    EXPECT_TRUE(end.text.contains(QStringLiteral("No visit pack was made")))
        << end.text.toStdString();
    EXPECT_EQ(end.opened, QStringList{});
    EXPECT_EQ(Kept().values, m_kept.values);
    EXPECT_TRUE(fs::exists(Data() / "P41A00000012345.txt"));
    std::size_t archives = 0;
    for (const auto& entry : fs::directory_iterator(Data() / "P41A00000012345")) {
        archives += entry.path().extension() == ".ch" ? 1 : 0;
    }
    EXPECT_EQ(archives, 1u);
    EXPECT_EQ(test::FolderNames(Data() / "P41A00000012345" / "visits"), std::vector<std::string>{});
}

} // namespace
} // namespace pelmar41
