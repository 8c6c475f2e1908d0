// The view's four report commands: the report frame with the window's side of it (the message
// dialog, the month dialog, the workbook shown in the desktop's spreadsheet application).
#include "app/CTavrinView.h"
#include "reports/CMonthSelectDlg.h"
#include "reports/DesktopViewer.h"
#include "reports/ReportForms.h"
#include "reports/ReportShowHook.h"
#include "upload/CMessageDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>

using namespace pelmar41;

namespace {

// Adapter that gives the report engine the window-side operations it needs, all shown over the
// widget passed in as parent.
class ViewReportUi final : public ReportUi {
public:
    explicit ViewReportUi(QWidget* parent) : m_parent(parent) {}

    void ShowMessage(const std::string& text) override {
        CMessageDlg::Show(m_parent, QString::fromStdString(text));
    }

    // Passes the month list and the parent straight to the month dialog and returns whatever it
    // returns.
    std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) override {
        return ChooseMonthInDialog(months, m_parent);
    }

    // The order matters: a current report-show hook takes the workbook and the desktop is never
    // touched; otherwise the desktop shows it; if that fails without producing a file, only the
    // error is told; if a file was written but not opened, the user may save it.
    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& report) override {
        if (const ReportShowHook& hook = CurrentReportShowHook()) {
            hook(workbook, report);
            return;
        }
        const ShowResult shown = ShowWorkbookOnDesktop(workbook, WorkFolder(), report.sheetName);
        if (shown.shown) {
            return;
        }
        if (shown.path.empty()) {
            ShowMessage(shown.error);
            return;
        }
        OfferToSave(QString::fromStdString(shown.path), report);
    }

private:
    // Nothing on this desktop opens .xlsx files: the agent may keep the report as a file.
    void OfferToSave(const QString& exported, const ReportInfo& report) {
        // Suggests the sheet name plus ".xlsx" in the home folder, so a sheet "Monthly" gives
        // ~/Monthly.xlsx; the conversion uses the name's explicit length.
        const QString suggested = QDir::home().filePath(
            QString::fromUtf8(report.sheetName.data(),
                              static_cast<qsizetype>(report.sheetName.size())) +
            QStringLiteral(".xlsx"));
        const QString target =
            QFileDialog::getSaveFileName(m_parent, QStringLiteral("Save report"), suggested,
                                         QStringLiteral("Excel workbook (*.xlsx)"));
        // Cancelling the save dialog deletes the exported file, so no copy of the report stays
        // behind.
        if (target.isEmpty()) {
            QFile::remove(exported);
            return;
        }
        // QFile::copy does not overwrite an existing file, so a target the user confirmed is
        // removed first.
        if (QFile::exists(target)) {
            QFile::remove(target);
        }
        // The exported file is removed only after a successful copy; on failure it is kept and its
        // path is told to the user.
        if (QFile::copy(exported, target)) {
            QFile::remove(exported);
            ShowMessage("report saved to \"" + target.toStdString() + "\"");
        } else {
            ShowMessage("cannot save the report to \"" + target.toStdString() +
                        "\"; it is kept in \"" + exported.toStdString() + "\"");
        }
    }

    QWidget* m_parent;
};

// Builds the window adapter and a form for `kind`, then runs the report with the view's workbook
// set, tables, month list and the application's folder; the form is owned here and outlives the
// run.
void RunViewReport(QWidget* view, ReportKind kind, ReportAutomationSet& set, const ReportData& data,
                   std::vector<std::string>& monthList) {
    ViewReportUi ui(view);
    const std::unique_ptr<ReportForm> form = MakeReportForm(kind);
    RunReport(
        ReportInfoFor(kind), *form,
        ReportRun{set, data, monthList, QCoreApplication::applicationDirPath().toStdString(), ui});
}

} // namespace

// Each report command passes its own automation set member but the same three table pointers and
// month list, so all four reports read the same loaded log.
void CTavrinView::OnExceptionalEvents() {
    RunViewReport(this, ReportKind::Exceptional, m_xlEvents,
                  {m_pMonthlyCounts, m_pExceptionalEvents, m_pMonthDetail}, m_monthList);
}

void CTavrinView::OnComplianceAssessment() {
    RunViewReport(this, ReportKind::Compliance, m_xlCompliance,
                  {m_pMonthlyCounts, m_pExceptionalEvents, m_pMonthDetail}, m_monthList);
}

void CTavrinView::OnMonthlySummary() {
    RunViewReport(this, ReportKind::Monthly, m_xlMonthly,
                  {m_pMonthlyCounts, m_pExceptionalEvents, m_pMonthDetail}, m_monthList);
}

void CTavrinView::OnCumulativeMonthlySummary() {
    RunViewReport(this, ReportKind::Cumulative, m_xlCumulative,
                  {m_pMonthlyCounts, m_pExceptionalEvents, m_pMonthDetail}, m_monthList);
}
