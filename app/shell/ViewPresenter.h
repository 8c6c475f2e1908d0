// How the window tells the agent something and shows a finished report. The view is handed one:
// the program's own opens the message dialog and the desktop's spreadsheet application; a test's
// records what it was given.
#pragma once

#include "reports/engine/ViewerResult.h"

#include <QString>
#include <string>

class QWidget;

namespace pelmar41 {

class WorkbookModel;
struct ReportInfo;

class IViewPresenter {
public:
    virtual ~IViewPresenter() = default;

    // Tells the agent `text` over `parent`; returns when it has been read.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;

    // Warns the agent: the same, with the warning's icon and its own title.
    virtual void ShowWarning(QWidget* parent, const QString& title, const QString& text) {
        static_cast<void>(title);
        ShowMessage(parent, text);
    }

    // Shows a finished report. When nothing could show it, shown is false and path names the
    // exported workbook (the window then offers to save it) or is empty (error says why). When
    // the application started on it fails later, whenNotShown is called (from the event loop)
    // with what happened, and the window offers to save it then.
    virtual ShowResult ShowReport(const WorkbookModel& workbook, const ReportInfo& report,
                                  const std::string& workFolder, ViewerEnded whenNotShown) = 0;
};

// The program's own: the message dialog, and the workbook exported to the work folder and opened
// in the desktop's spreadsheet application.
IViewPresenter& DesktopPresenter();

} // namespace pelmar41
