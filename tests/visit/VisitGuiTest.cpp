// Com > Service Visit... in the real window (offscreen) against interlock-sim: the units and
// search dialogs of Upload, the download, then the log saved and the pack made in the Service
// Visit dialog, recorded in the history and offered to open; the client's details are offered
// before the pack, prefilled from the history, and what the agent changes is kept and used, or
// Cancel there ends the visit without a pack. Watched while the pack is made on its worker thread:
// the window handles its events while LibreOffice converts, Cancel during the conversion ends
// LibreOffice and leaves neither a pack nor its files, and the upload's comparison with the last
// one is made once for the recording, an open review and the pack.
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinApp.h"
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "history/catalogue/ClientDetailsStore.h"
#include "history/catalogue/UploadHistory.h"
#include "history/compare/UploadComparison.h"
#include "history/ui/ClientDetailsDialog.h"
#include "review/ui/ReviewWindow.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/upload/SimProcess.h"
#include "tests/visit/VisitTestSupport.h"
#include "upload/link/LogFiles.h"
#include "upload/ui/CSearchDeviceDlg.h"
#include "upload/ui/CSetProjectInfoDlg.h"
#include "visit/ui/PackViewer.h"
#include "visit/ui/VisitDialog.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace pelmar41 {
namespace {

namespace fs = std::filesystem;
using test::ModalWatcher;

// A file of /proc, or "" once its process is gone (read without exceptions: processes come and
// go while it is read).
std::string ProcFile(const fs::path& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    std::string text;
    std::array<char, 4096> buffer{};
    for (std::size_t got = 0;
         file && (got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;) {
        text.append(buffer.data(), got);
    }
    return text;
}

// The live processes whose command line mentions `text` (zombies, already ended, are not).
std::vector<pid_t> ProcessesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    // Processes come and go while /proc is read: nothing here throws.
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const std::string name = entry->path().filename().native();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string arguments = ProcFile(entry->path() / "cmdline");
        if (arguments.find(text) == std::string::npos) {
            continue;
        }
        const std::string line = ProcFile(entry->path() / "stat");
        const std::size_t end = line.rfind(')');
        const bool zombie = end == std::string::npos || end + 2 >= line.size() ||
                            line[end + 2] == 'Z' || line[end + 2] == 'X';
        if (!zombie) {
            found.push_back(static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)));
        }
    }
    return found;
}

bool AnyAlive(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
        const std::string line = ProcFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t end = line.rfind(')');
        if (end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z' &&
            line[end + 2] != 'X') {
            return true;
        }
    }
    return false;
}

// How the Service Visit dialog ended.
struct VisitEnd {
    bool seen = false;
    VisitPackResult pack;
    QString text;
    int viewerPages = -1; // the pages the viewer Open Pack opened shows; -1: none opened
    QStringList titles;   // of every dialog of the visit, as they opened
};

// What else a visit in the window does: what the simulator plays, what is done in the window
// when the client's details are offered (before `answer`), and what is looked at every 10 ms from
// a timer of the window's thread while the visit dialog's steps run.
struct VisitScript {
    std::vector<std::string> simArguments = {"--fast", "--seed", "5", "--months", "2"};
    std::function<void(CTavrinApp&)> onDetails;
    std::function<void(VisitDialog&)> whileRunning;
};

// Com > Service Visit... in the window against the simulator (two months), the client's details
// dialog answered by `answer`; the visit dialog's end is recorded, Open Pack clicked when it can.
VisitEnd RunServiceVisit(const std::function<void(ClientDetailsDialog&)>& answer,
                         const VisitScript& script = {}) {
    CTavrinApp app;
    EXPECT_TRUE(app.InitInstance());
    test::RecordingPresenter messages(app.MainFrame()->View());
    EXPECT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    test::SimProcess sim(script.simArguments);
    ::setenv("PELMAR41_PORTS", sim.Port().c_str(), 1);

    VisitEnd end;
    const ModalWatcher watcher([&](QWidget& modal) {
        end.titles << modal.windowTitle();
        if (auto* settings = qobject_cast<CSetProjectInfoDlg*>(&modal)) {
            for (QPushButton* button : settings->findChildren<QPushButton*>()) {
                if (button->text() == "OK") {
                    button->click();
                }
            }
        } else if (auto* details = qobject_cast<ClientDetailsDialog*>(&modal)) {
            if (script.onDetails) {
                script.onDetails(app);
            }
            answer(*details);
        } else if (auto* visit = qobject_cast<VisitDialog*>(&modal)) {
            // Modal from its first step: its end is waited for while the pack is made.
            auto* poll = new QTimer(visit);
            QObject::connect(poll, &QTimer::timeout, visit, [&, visit, poll] {
                if (!visit->CloseButton()->isEnabled()) {
                    if (script.whileRunning) {
                        script.whileRunning(*visit);
                    }
                    return;
                }
                poll->stop();
                end.seen = true;
                end.pack = visit->Result();
                end.text = visit->StepText();
                if (visit->OpenButton()->isEnabled()) {
                    visit->OpenButton()->click();
                    end.viewerPages = visit->Viewer() ? visit->Viewer()->PageCount() : 0;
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return end.seen; }, 240000))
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
    checked[ClientField::Fitted] = "2024-11-05";
    std::optional<ClientDetails> offered;
    const VisitEnd end = RunServiceVisit([&](ClientDetailsDialog& details) {
        offered = details.Details();
        for (const ClientFieldInfo& info : kClientFields) {
            if (details.Editor(info.field) != nullptr) {
                details.Editor(info.field)->setText(QString::fromStdString(checked[info.field]));
            }
        }
        details.SetDate(ClientField::Fitted, QDate(2024, 11, 5));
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
    EXPECT_EQ(end.viewerPages, test::ReadPdfInfo(pack.folder / "visit.pdf").pages);
    // Every dialog of the visit says so, from the units on. The search's dialog closes by itself
    // as soon as the device answers, so the watcher may not see it; those that wait for the agent
    // are always seen.
    for (const char* waiting :
         {"Service Visit - Units", "Service Visit - Client's Details", "Service Visit"}) {
        EXPECT_TRUE(end.titles.contains(QString::fromUtf8(waiting)))
            << waiting << " in " << end.titles.join("|").toStdString();
    }
    for (const QString& title : end.titles) {
        EXPECT_TRUE(title.startsWith(QStringLiteral("Service Visit"))) << title.toStdString();
    }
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
    EXPECT_TRUE(end.pack.Stopped());
    EXPECT_TRUE(end.text.contains(QStringLiteral("No visit pack was made")))
        << end.text.toStdString();
    EXPECT_EQ(end.viewerPages, -1);
    EXPECT_EQ(Kept().values, m_kept.values);
    EXPECT_TRUE(fs::exists(Data() / "P41A00000012345.txt"));
    std::size_t archives = 0;
    for (const auto& entry : fs::directory_iterator(Data() / "P41A00000012345")) {
        archives += entry.path().extension() == ".ch" ? 1 : 0;
    }
    EXPECT_EQ(archives, 1u);
    EXPECT_EQ(test::FolderNames(Data() / "P41A00000012345" / "visits"), std::vector<std::string>{});
}

// The same visit watched while its pack is made on the worker thread; LibreOffice's run folder goes
// in a temporary folder of the test's own, whose path tells its processes apart.
class VisitWorkerGuiTest : public VisitGuiTest {
protected:
    void SetUp() override {
        VisitGuiTest::SetUp();
        ASSERT_TRUE(m_temporary.isValid());
        m_hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
        m_savedTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temporary.path().toLocal8Bit());
    }
    void TearDown() override {
        if (m_hadTemporary) {
            qputenv("TMPDIR", m_savedTemporary);
        } else {
            qunsetenv("TMPDIR");
        }
        VisitGuiTest::TearDown();
    }
    fs::path Temporary() const { return m_temporary.path().toStdString(); }
    std::vector<pid_t> LibreOffice() const {
        return ProcessesMentioning(m_temporary.path().toStdString());
    }
    static bool Converting(const VisitDialog& dialog) {
        return dialog.StepText().startsWith(QStringLiteral("converting"));
    }
    static void MakePack(ClientDetailsDialog& details) { details.SaveButton()->click(); }
    static VisitScript WhileRunning(std::function<void(VisitDialog&)> look) {
        VisitScript script;
        script.whileRunning = std::move(look);
        return script;
    }

    QTemporaryDir m_temporary;
    bool m_hadTemporary = false;
    QByteArray m_savedTemporary;
};

// While LibreOffice converts the sheets, the window's thread goes on with its events: a timer of
// the window fires while the conversion step is shown and LibreOffice is running.
TEST_F(VisitWorkerGuiTest, TheWindowHandlesItsEventsWhileLibreOfficeConverts) {
    int ticksDuringConversion = 0;
    const VisitEnd end = RunServiceVisit(MakePack, WhileRunning([&](VisitDialog& dialog) {
                                             if (Converting(dialog) && !LibreOffice().empty()) {
                                                 ++ticksDuringConversion;
                                             }
                                         }));
    ASSERT_TRUE(end.seen);
    ASSERT_TRUE(end.pack.ok()) << end.pack.error;
    EXPECT_GT(ticksDuringConversion, 0);
    // The pack's recording is said under its place, as the command line says it.
    EXPECT_TRUE(end.text.contains(QStringLiteral("The pack is recorded in the history.")))
        << end.text.toStdString();
}

// Cancel while LibreOffice converts: LibreOffice and what it started are ended, its run folder
// and partial files are gone, the visit ends cancelled with no pack folder and no pack in the
// history (the upload itself is kept and recorded).
TEST_F(VisitWorkerGuiTest, CancelDuringTheConversionEndsLibreOfficeAndLeavesNoPack) {
    std::vector<pid_t> office;
    QElapsedTimer sinceCancel;
    const VisitEnd end = RunServiceVisit(MakePack, WhileRunning([&](VisitDialog& dialog) {
                                             if (!office.empty() || !Converting(dialog)) {
                                                 return;
                                             }
                                             office = LibreOffice();
                                             if (!office.empty()) {
                                                 sinceCancel.start();
                                                 dialog.CancelButton()->click();
                                             }
                                         }));
    ASSERT_TRUE(end.seen);
    ASSERT_FALSE(office.empty()) << "LibreOffice was never seen running";
    EXPECT_TRUE(end.pack.Stopped()) << end.pack.error;
    EXPECT_TRUE(end.text.contains(QStringLiteral("No visit pack was made")))
        << end.text.toStdString();
    // The conversion itself was ended, not waited for until the next step.
    EXPECT_TRUE(end.text.contains(QStringLiteral("LibreOffice was ended")))
        << end.text.toStdString();
    // Waited for as a state, with room for a loaded machine; how long it took is only said.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !AnyAlive(office); }, 60000));
    std::cout << "LibreOffice ended " << sinceCancel.elapsed() << " ms after Cancel\n";
    EXPECT_TRUE(LibreOffice().empty());
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(Temporary())) {
        left.push_back(entry.path().filename().native());
    }
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_EQ(test::FolderNames(Data() / kSerialNo / "visits"), std::vector<std::string>{});
    UploadHistory history(Database(), m_data.Path());
    const auto packs = history.VisitPacks(kSerialNo);
    ASSERT_TRUE(packs) << history.error();
    EXPECT_EQ(packs->size(), 0U);
    const auto uploads = history.Uploads(kSerialNo);
    ASSERT_TRUE(uploads) << history.error();
    EXPECT_EQ(uploads->size(), 1U);
}

// After an earlier upload: the visit's upload is compared with it once, though the recording,
// the review opened during the visit and the pack's cover all show the comparison.
TEST_F(VisitWorkerGuiTest, TheVisitsComparisonIsMadeOnce) {
    const std::vector<std::string> lines = test::GeneratedRecordLines(3);
    const fs::path earlier = Data() / "earlier.txt";
    const fs::path now = Data() / "now.txt";
    test::WriteRecordLines(earlier, test::LinesBefore(lines, "2025-03"));
    test::WriteRecordLines(now, lines);
    {
        const test::SimProcess sim({"--fast", "--records", earlier.native()});
        const QByteArray said = test::RunProgram(
            QStringLiteral(PELMAR41_EXE),
            {QStringLiteral("upload"), QStringLiteral("--silence"), QStringLiteral("1"),
             QStringLiteral("--port"), QString::fromStdString(sim.Port()), QStringLiteral("--out"),
             QString::fromStdString(Data().native())});
        ASSERT_FALSE(said.isEmpty());
    }
    {
        UploadHistory before(Database(), m_data.Path());
        ASSERT_EQ(before.Uploads(kSerialNo).value_or(std::vector<CatalogEntry>{}).size(), 1U);
    }
    VisitScript script;
    script.simArguments = {"--fast", "--records", now.native()};
    bool reviewed = false;
    script.onDetails = [&](CTavrinApp& app) {
        // The review opened during the visit shows the upload's comparison too.
        EXPECT_TRUE(app.MainFrame()->OnCommand(ID_REVIEW_EVENTS));
        reviewed = app.MainFrame()->View().ReviewWindow() != nullptr;
    };
    const std::uint64_t madeBefore = UploadComparisonsMade();
    const VisitEnd end = RunServiceVisit(MakePack, script);
    const std::uint64_t made = UploadComparisonsMade() - madeBefore;
    ASSERT_TRUE(end.pack.ok()) << end.pack.error;
    EXPECT_TRUE(reviewed);
    EXPECT_EQ(made, 1U);
    const std::string cover = test::PdfPageText(end.pack.folder / "visit.pdf", 1);
    EXPECT_EQ(cover.find("First upload of this interlock"), std::string::npos) << cover;
}

} // namespace
} // namespace pelmar41
