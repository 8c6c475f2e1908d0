// The main frame: the menu, the accelerators and the view as its whole client area. Every
// command goes through OnCommand, which asks the view, the document and the application in turn.
#pragma once

#include "app/shell/CCmdTarget.h"

#include <QMainWindow>
#include <map>
#include <vector>

class CTavrinView;
class QAction;
class QLabel;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // `route`: the command targets after the view (the document, then the application).
    explicit CMainFrame(std::vector<CCmdTarget*> route, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CTavrinView& View() const { return *m_view; }

    // Runs the command `id`; false when nothing handles it.
    bool OnCommand(int id);
    // True when something handles `id` and it is enabled now.
    bool IsCommandEnabled(int id) const;
    // Enables each action whose command is handled now and disables the others.
    void UpdateCommandUI();

    // The action that carries command `id` (menu item and accelerators), or null.
    QAction* Action(int id) const;

    // The state of the upload (or the opened log), in a part of the status line that menu tips
    // do not overwrite.
    QString UploadStatus() const;
    // Its tooltip: the whole text, and why (the ports a search could not open, and how to fix it).
    QString UploadStatusTip() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* ActionFor(int id);
    void BuildMenus();
    void BuildAccelerators();
    void BuildStatusLine();

    CTavrinView* m_view = nullptr;
    std::vector<CCmdTarget*> m_route;
    std::map<int, QAction*> m_actions;
    QLabel* m_uploadStatus = nullptr;
};
