#include "app/shell/CTavrinApp.h"

#include "app/shell/CAboutDlg.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CTavrinDoc.h"
#include "app/shell/CommandIds.h"

#include <QApplication>
#include <QIcon>

CTavrinApp::CTavrinApp() = default;
CTavrinApp::~CTavrinApp() = default;

bool CTavrinApp::InitInstance() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pelmar41/pelmar41.png")));
    m_doc = std::make_unique<CTavrinDoc>();
    m_pMainWnd = std::make_unique<CMainFrame>(std::vector<CCmdTarget*>{m_doc.get(), this});
    m_pMainWnd->resize(800, 600);
    m_pMainWnd->show();
    m_pMainWnd->setWindowTitle(QStringLiteral("Pelmar41"));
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
