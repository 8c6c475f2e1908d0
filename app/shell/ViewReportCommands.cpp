// The view's report commands: the report frame with the window's side of it (the message
// dialog, the month dialog, the workbook shown in the desktop's spreadsheet application).
#include "app/shell/CTavrinView.h"
#include "app/shell/ViewPresenter.h"
#include "platform/SafeWrite.h"
#include "reports/engine/PdfConversion.h"
#include "reports/forms/ReportRegistry.h"
#include "review/model/ReviewModel.h"
#include "review/ui/ReviewSettings.h"
#include "reports/ui/CMonthSelectDlg.h"
#include "history/catalogue/ClientDetailsStore.h"
#include "upload/link/LogFiles.h"
#include "upload/link/UploadGlobals.h"
#include "upload/protocol/DateText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <algorithm>
#include <iterator>
#include <utility>

using namespace pelmar41;

namespace {

// The offer to keep a report that no application showed: the agent is told why first, then may
// keep it as a file, the workbook itself or a PDF of it. Made when the report is finished, or
// later, when the spreadsheet application started on it fails.
class SaveOffer {
public:
    SaveOffer(CTavrinView& view, QString suggestedName, std::string workFolder)
        : m_view(&view), m_suggestedName(std::move(suggestedName)),
          m_workFolder(std::move(workFolder)) {}

    void Make(const QString& exported, const std::string& why) const {
        if (m_view.isNull()) {
            return;
        }
        Tell(why + "\nChoose where to save it, as a workbook or as a PDF; you can open it later "
                   "on another computer.");
        const QString suggested = QDir::home().filePath(m_suggestedName);
        const QString pdfFilter = QStringLiteral("PDF document (*.pdf)");
        QString filter;
        QString target = QFileDialog::getSaveFileName(
            m_view, QStringLiteral("Save report"), suggested,
            QStringLiteral("Excel workbook (*.xlsx);;") + pdfFilter, &filter);
        if (target.isEmpty()) {
            QFile::remove(exported);
            return;
        }
        if (filter == pdfFilter && target.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
            target.chop(5);
        }
        if (filter == pdfFilter && !target.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
            target += QStringLiteral(".pdf");
        }
        if (target.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
            SaveAsPdf(exported, target);
            return;
        }
        // The report replaces a file of that name only once it is whole there.
        const ReplaceResult saved =
            ReplaceFileWithCopy(target.toStdString(), exported.toStdString());
        if (saved.ok()) {
            QFile::remove(exported);
            Tell("report saved to \"" + target.toStdString() + "\"");
        } else {
            Tell("cannot save the report to \"" + target.toStdString() + "\"; it is kept in \"" +
                 exported.toStdString() + "\"");
        }
    }

private:
    void Tell(const std::string& text) const {
        if (!m_view.isNull()) {
            m_view->Tell(QString::fromStdString(text));
        }
    }

    void SaveAsPdf(const QString& exported, const QString& target) const {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const PdfResult converted =
            ConvertWorkbooksToPdf({{exported.toStdString(), target.toStdString()}}, m_workFolder);
        QApplication::restoreOverrideCursor();
        if (converted.ok()) {
            QFile::remove(exported);
            Tell("report saved to \"" + target.toStdString() + "\"");
        } else {
            Tell(converted.error + "\nThe workbook is kept in \"" + exported.toStdString() + "\".");
        }
    }

    QPointer<CTavrinView> m_view;
    QString m_suggestedName;
    std::string m_workFolder;
};

class ViewReportUi final : public ReportUi {
public:
    ViewReportUi(CTavrinView& view, const ReportData& data, const ReportEntry& entry)
        : m_view(view), m_data(data), m_entry(entry) {}

    void ShowMessage(const std::string& text) override {
        m_view.Tell(QString::fromStdString(text));
    }

    std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) override {
        auto chosen = ChooseMonthInDialog(months, &m_view);
        m_month = chosen.value_or(std::string());
        return chosen;
    }

    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& report) override {
        const SaveOffer offer(m_view, SuggestedFileName(), WorkFolder());
        const ShowResult shown = m_view.Presenter().ShowReport(
            workbook, report, WorkFolder(), [offer](const ViewerOutcome& outcome) {
                offer.Make(QString::fromStdString(outcome.path),
                           "The spreadsheet application could not show the report: " +
                               outcome.problem + ".");
            });
        if (shown.shown) {
            return;
        }
        if (shown.path.empty()) {
            ShowMessage(shown.error);
            return;
        }
        // Nothing on this desktop opens .xlsx files.
        offer.Make(QString::fromStdString(shown.path),
                   "No application on this computer can show the report (an .xlsx workbook).");
    }

private:
    // "P41A00000012345 Monthly Summary 2025-02.xlsx": the interlock, the report and its period
    // (the chosen month, or the log's first to last month).
    QString SuggestedFileName() const {
        QString period = QString::fromStdString(m_month);
        if (period.isEmpty() && m_data.monthlyCounts != nullptr && !m_data.monthlyCounts->empty()) {
            const std::string first = MonthText(m_data.monthlyCounts->begin()->first);
            const std::string last = MonthText(m_data.monthlyCounts->rbegin()->first);
            period = QString::fromStdString(first == last ? first : first + " to " + last);
        }
        const std::string serialNo = g_strSerialNo.Copy();
        QStringList parts;
        if (!serialNo.empty()) {
            parts.append(QString::fromStdString(SafeFileStem(serialNo)));
        }
        parts.append(QString::fromUtf8(m_entry.menuText.data(),
                                       static_cast<qsizetype>(m_entry.menuText.size())));
        if (!period.isEmpty()) {
            parts.append(period);
        }
        return parts.join(QLatin1Char(' ')) + QStringLiteral(".xlsx");
    }

    CTavrinView& m_view;
    const ReportData& m_data;
    const ReportEntry& m_entry; // the report's row of the registry
    std::string m_month;        // the month chosen for this report (none for a whole-log report)
};

} // namespace

bool CTavrinView::ReportsWaitForUpload() {
    if (!UploadRunning()) {
        return false;
    }
    Tell(QStringLiteral("An upload is in progress: the reports are ready when "
                        "it ends."));
    return true;
}

void CTavrinView::TellIntegrityFindings() {
    const LogTables log = LogDocument::Process().Tables();
    if (!log.tables || m_findingsToldFor.lock() == log.tables) {
        return;
    }
    m_findingsToldFor = log.tables;
    const std::size_t count =
        review::BuildReview(log.tables, review::ReviewSettingsForToday(log.firstLine - 1))
            .findings.size();
    if (count > 0) {
        // So that a form is not printed unaware of what the log's records show.
        emit statusChanged(QStringLiteral("this log has %1 integrity finding%2: Reports > Review "
                                          "Events")
                               .arg(count)
                               .arg(count == 1 ? QString() : QStringLiteral("s")));
    }
}

void CTavrinView::OnExceptionalEvents() {
    RunReportCommand(ReportKind::Exceptional);
}

void CTavrinView::OnComplianceAssessment() {
    RunReportCommand(ReportKind::Compliance);
}

void CTavrinView::OnMonthlySummary() {
    RunReportCommand(ReportKind::Monthly);
}

void CTavrinView::OnCumulativeMonthlySummary() {
    RunReportCommand(ReportKind::Cumulative);
}

ReportAutomationSet& CTavrinView::ReportSet(ReportKind kind) {
    // Each report drives its own automation set of the view.
    const std::pair<ReportKind, ReportAutomationSet CTavrinView::*> sets[] = {
        {ReportKind::Exceptional, &CTavrinView::m_xlEvents},
        {ReportKind::Cumulative, &CTavrinView::m_xlCumulative},
        {ReportKind::Monthly, &CTavrinView::m_xlMonthly},
        {ReportKind::Compliance, &CTavrinView::m_xlCompliance},
    };
    const auto* slot = std::find_if(std::begin(sets), std::end(sets),
                                    [kind](const auto& entry) { return entry.first == kind; });
    return this->*(slot->second);
}

void CTavrinView::RunReportCommand(ReportKind kind) {
    if (ReportsWaitForUpload()) {
        return;
    }
    // With the serial number of the log the tables were built from (the last upload or opened
    // log), for the page footer.
    ReportData tables{m_pMonthlyCounts, m_pExceptionalEvents, m_pMonthDetail, g_strSerialNo.Copy()};
    // The client's details the history keeps go into the forms' fields; without a history, or
    // when it cannot be read, the fields stay blank for the agent.
    if (!tables.serialNo.empty()) {
        tables.client = ClientDetailsFromHistory(DataFolder(), tables.serialNo)
                            .details.value_or(ClientDetails{});
    }
    TellIntegrityFindings();
    const ReportEntry& report = ReportFor(kind);
    ViewReportUi ui(*this, tables, report);
    const std::unique_ptr<ReportForm> form = report.makeForm();
    RunReport(report.frame, *form,
              ReportRun{ReportSet(kind), tables, m_monthList,
                        QCoreApplication::applicationDirPath().toStdString(), ui});
}
