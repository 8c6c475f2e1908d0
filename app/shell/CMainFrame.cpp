#include "app/shell/CMainFrame.h"

#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ViewPresenter.h"
#include "reports/forms/ReportRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <new>
#include <string_view>
#include <vector>

using namespace pelmar41;

namespace {

struct MenuItem {
    std::string_view popup;
    std::string_view text; // empty: a separator
    int id;
};

// The frame's menu, popup by popup, items in order; the Reports popup lists the report registry.
std::vector<MenuItem> Menu() {
    std::vector<MenuItem> menu = {
        {"Com", "", 0},
        {"Com", "Upload", ID_UPLOAD},
        {"Com", "SaveTxtFile", ID_SAVE_TXT_FILE},
        {"Com", "Stop Upload", ID_STOP_UPLOAD},
        {"Com", "Service Visit...", ID_SERVICE_VISIT},
        {"Com", "Choose Port...", ID_CHOOSE_PORT},
        // The keys' commands, where the user can find them.
        {"Com", "", 0},
        {"Com", "Open Log...", ID_FILE_OPEN},
        {"Com", "Save Log", ID_FILE_SAVE},
        {"Com", "Print...", ID_FILE_PRINT},
        {"Com", "", 0},
        {"Com", "History...", ID_HISTORY},
        {"Format", "Font...", ID_FORMAT_FONT},
    };
    for (const ReportEntry& report : Reports()) {
        menu.push_back({"Reports", report.menuText, report.commandId});
    }
    menu.push_back({"Reports", "Review Events...", ID_REVIEW_EVENTS});
    menu.push_back({"Helps", "about Pelmar41(&A)...", ID_APP_ABOUT});
    return menu;
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct Accelerator {
    QKeyCombination keys;
    int id;
};

// The accelerator table.
const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},         {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},        {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},        {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},         {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},        {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
    {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},       {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE}, {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
};

} // namespace

CMainFrame::CMainFrame(std::vector<CCmdTarget*> route, QWidget* parent)
    : QMainWindow(parent), m_view(new CTavrinView(this)) {
    m_route.push_back(m_view);
    m_route.insert(m_route.end(), route.begin(), route.end());
    setCentralWidget(m_view);
    BuildMenus();
    BuildAccelerators();
    BuildStatusLine();
    connect(m_view, &CTavrinView::commandStateChanged, this, &CMainFrame::UpdateCommandUI);
    UpdateCommandUI();
    m_view->setFocus();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::ActionFor(int id) {
    if (QAction* existing = Action(id)) {
        return existing;
    }
    auto* action = new QAction(this);
    action->setData(id);
    // Shortcuts of the frame work wherever the focus is inside the main window.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    addAction(action);
    m_actions.emplace(id, action);
    return action;
}

void CMainFrame::BuildMenus() {
    std::map<QString, QMenu*> popups;
    for (const MenuItem& item : Menu()) {
        const QString title = ToQString(item.popup);
        QMenu*& popup = popups[title];
        if (popup == nullptr) {
            // The title's first letter is its mnemonic: Alt+C opens "Com".
            popup = menuBar()->addMenu(QLatin1Char('&') + title);
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        }
        if (item.text.empty()) {
            popup->addSeparator();
            continue;
        }
        QAction* action = ActionFor(item.id);
        action->setText(ToQString(item.text));
        popup->addAction(action);
    }
    // F10 opens the menu bar at its first menu, as on other desktops.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    connect(menuKey, &QAction::triggered, this, [this] {
        if (!menuBar()->actions().isEmpty()) {
            menuBar()->setActiveAction(menuBar()->actions().front());
        }
    });
    addAction(menuKey);
}

void CMainFrame::BuildAccelerators() {
    std::map<int, QList<QKeySequence>> keysById;
    for (const Accelerator& accelerator : kAccelerators) {
        keysById[accelerator.id].append(QKeySequence(accelerator.keys));
    }
    for (const auto& [id, keys] : keysById) {
        ActionFor(id)->setShortcuts(keys);
    }
}

void CMainFrame::BuildStatusLine() {
    m_uploadStatus = new QLabel(this);
    m_uploadStatus->setObjectName(QStringLiteral("uploadStatus"));
    m_uploadStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long text is cut at the window's edge rather than widening the window.
    m_uploadStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A permanent part: the tips of menu items (temporary messages) leave it alone.
    statusBar()->addPermanentWidget(m_uploadStatus, 1);
    connect(m_view, &CTavrinView::statusChanged, this,
            [this](const QString& text, const QString& details) {
                m_uploadStatus->setText(text);
                // A long list of ports may not fit; the tip has it, and the reasons behind it.
                m_uploadStatus->setToolTip(details.isEmpty() || details == text
                                               ? text
                                               : text + QStringLiteral("\n\n") + details);
            });
}

QString CMainFrame::UploadStatus() const {
    return m_uploadStatus->text();
}

QString CMainFrame::UploadStatusTip() const {
    return m_uploadStatus->toolTip();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_view->CanCloseFrame()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QAction* CMainFrame::Action(int id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

bool CMainFrame::OnCommand(int id) {
    // A command that runs out of memory (a huge log) ends with a message; the window goes on.
    try {
        for (CCmdTarget* target : m_route) {
            if (target->OnCmdMsg(id, CCmdTarget::Call::Execute)) {
                return true;
            }
        }
    } catch (const std::bad_alloc&) {
        m_view->Presenter().ShowMessage(
            this, QStringLiteral("Not enough memory: the command was stopped."));
        return true;
    }
    return false;
}

bool CMainFrame::IsCommandEnabled(int id) const {
    for (CCmdTarget* target : m_route) {
        if (target->OnCmdMsg(id, CCmdTarget::Call::Query)) {
            return true;
        }
    }
    return false;
}

void CMainFrame::UpdateCommandUI() {
    for (const auto& [id, action] : m_actions) {
        action->setEnabled(IsCommandEnabled(id));
    }
}
