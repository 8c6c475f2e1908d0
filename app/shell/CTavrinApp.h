// The application: creates the document, the frame and the view, and handles the commands
// that belong to no view (the about box).
#pragma once

#include "app/shell/CCmdTarget.h"

#include <memory>

class CMainFrame;
class CTavrinDoc;

class CTavrinApp : public CCmdTarget {
public:
    CTavrinApp();
    ~CTavrinApp() override;
    CTavrinApp(const CTavrinApp&) = delete;
    CTavrinApp& operator=(const CTavrinApp&) = delete;

    // Creates the document, the frame and its view, shows the frame titled "Pelmar41".
    // Needs a QApplication. Returns false when the window cannot be made.
    bool InitInstance();

    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }

    bool OnCmdMsg(int id, Call call) override;
    void OnAppAbout();

private:
    std::unique_ptr<CTavrinDoc> m_doc;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
