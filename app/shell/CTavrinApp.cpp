#include "app/shell/CTavrinApp.h"

#include "app/shell/CAboutDlg.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinDoc.h"
#include "app/shell/CommandIds.h"
#include "history/catalogue/ServerOutbox.h"
#include "history/ui/StartupHistoryFill.h"
#include "reports/engine/DesktopViewer.h"
#include "reports/forms/ReportRegistry.h"
#include "upload/link/LogFiles.h"

#include <QApplication>
#include <QIcon>
#include <QStatusBar>
#include <chrono>
#include <vector>

namespace {

// The shown reports' files are named after their sheets.
std::vector<std::string_view> ReportSheetNames() {
    std::vector<std::string_view> names;
    for (const pelmar41::ReportEntry& report : pelmar41::Reports()) {
        names.push_back(report.frame.sheetName);
    }
    return names;
}

} // namespace

CTavrinApp::CTavrinApp() = default;

// The reports shown in this run hold a client's data: they go with the program.
CTavrinApp::~CTavrinApp() {
    pelmar41::RemoveShownWorkbooks();
}

bool CTavrinApp::InitInstance() {
    // What a run that ended without cleaning up (killed, logged out) left a day ago or earlier.
    pelmar41::RemoveStaleWorkbooks(pelmar41::DefaultReportWorkFolder(), ReportSheetNames(),
                                   std::chrono::system_clock::now() - std::chrono::hours(24));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pelmar41/pelmar41.png")));
    m_doc = std::make_unique<CTavrinDoc>();
    m_pMainWnd = std::make_unique<CMainFrame>(std::vector<CCmdTarget*>{m_doc.get(), this});
    m_pMainWnd->resize(800, 600);
    m_pMainWnd->show();
    m_pMainWnd->setWindowTitle(QStringLiteral("Pelmar41"));
    // Archives the history lacks (a data folder met for the first time) are recorded now.
    const pelmar41::StartupFill fill =
        pelmar41::FillHistoryAtStart(m_pMainWnd.get(), pelmar41::DataFolder());
    if (fill.stopped) {
        m_pMainWnd->statusBar()->showMessage(
            QStringLiteral("%1 archives recorded in the history; the rest will be at the next "
                           "start.")
                .arg(fill.recorded));
    } else if (!fill.problem.isEmpty()) {
        m_pMainWnd->statusBar()->showMessage(
            QStringLiteral("The history of uploads was not brought up to date: %1")
                .arg(fill.problem));
    }
    // What the history server could not take yet (it is sent at the next start or upload).
    if (const std::string waiting = pelmar41::WaitingForHistoryServer(pelmar41::DataFolder());
        !waiting.empty()) {
        m_pMainWnd->statusBar()->showMessage(QString::fromStdString(waiting + "."));
    }
    return true;
}

bool CTavrinApp::OnCmdMsg(int id, Call call) {
    if (id != pelmar41::ID_APP_ABOUT) {
        return false;
    }
    if (call == Call::Execute) {
        OnAppAbout();
    }
    return true;
}

void CTavrinApp::OnAppAbout() {
    CAboutDlg dialog(m_pMainWnd.get());
    dialog.exec();
}
