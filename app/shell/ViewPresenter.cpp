/*
 * The desktop presenter shows messages in the program's message dialog and warnings in a Qt
 * message box, and hands reports to the desktop workbook viewer. DesktopPresenter returns one
 * function-local static instance, built on its first call.
 */
#include "app/shell/ViewPresenter.h"

#include "app/shell/CMessageDlg.h"
#include "reports/engine/DesktopViewer.h"
#include "reports/engine/ReportFrame.h"

#include <QMessageBox>
#include <utility>

namespace pelmar41 {
namespace {

class Desktop final : public IViewPresenter {
public:
    void ShowMessage(QWidget* parent, const QString& text) override {
        CMessageDlg::Show(parent, text);
    }

    void ShowWarning(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        // Plain text makes markup in a message show as typed; selectable text lets the agent copy
        // it.
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    }

    ShowResult ShowReport(const WorkbookModel& workbook, const ReportInfo& report,
                          const std::string& workFolder, ViewerEnded whenNotShown) override {
        // Of the report's information, only its sheet name is used here.
        return ShowWorkbookOnDesktop(workbook, workFolder, report.sheetName,
                                     std::move(whenNotShown));
    }
};

} // namespace

IViewPresenter& DesktopPresenter() {
    static Desktop desktop;
    return desktop;
}

} // namespace pelmar41
