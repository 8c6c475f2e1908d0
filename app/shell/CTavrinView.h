// The view: the main window's text, the hub of the program's state (report tables, month list)
// and its command table. Handlers live in three files by concern: this one's .cpp (font, print,
// editing), ViewUploadCommands.cpp (upload, log text, file commands) and ViewReportCommands.cpp
// (the reports).
#pragma once

#include "app/shell/CCmdTarget.h"
#include "reports/engine/Automation.h" // the automation sets are the view's own members
#include "upload/protocol/ReportTables.h"

#include <QPlainTextEdit>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QPrinter;
class CSearchDeviceDlg;
namespace pelmar41 {
class ComparisonOnce;
class HistoryWindow;
class IViewPresenter;
enum class ReportKind;
class UploadController;
struct UploadOutcome;
struct UploadRecordNote;
struct FileResult;
namespace review {
class ReviewWindow;
}
} // namespace pelmar41

class CTavrinView : public QPlainTextEdit, public CCmdTarget {
    Q_OBJECT
public:
    explicit CTavrinView(QWidget* parent = nullptr);
    ~CTavrinView() override;

    // The command table: command id -> handler of this view.
    bool OnCmdMsg(int id, Call call) override;

    // Hands over the tables of an upload (or an opened log); null takes them away. firstLine: the
    // line of the view's text on which that upload begins; serialNo: the interlock's; openedFile:
    // the file the log was opened from ("" for an upload). The window's title says whose log it
    // is.
    // The tables go to the open log (LogDocument::Process()), which holds them for the reports
    // and the review.
    void SetReportTables(std::shared_ptr<const pelmar41::ReportTables> tables,
                         std::int32_t firstLine = 1, const std::string& serialNo = {},
                         const QString& openedFile = {});
    // The open log's tables (null before any upload or opened log).
    std::shared_ptr<const pelmar41::ReportTables> Tables() const;

    // What tells the agent things and shows the finished reports (the desktop's unless another
    // is handed in). The presenter must outlive its use by this view.
    void SetPresenter(pelmar41::IViewPresenter& presenter) { m_presenter = &presenter; }
    pelmar41::IViewPresenter& Presenter() const { return *m_presenter; }
    // Tells the agent `text` through the presenter.
    void Tell(const QString& text);

    // Shows `font` in the view and keeps it in the settings for the next start.
    void ApplyFont(const QFont& font);

    // Prints the view's text, in the view's font, on `printer` (a printer or a PDF file).
    void PrintTo(QPrinter& printer);

    // Asked before the main window closes: while an upload runs, asks whether to stop it; yes
    // stops it and runs its end steps (the archive) before the window may close. False keeps the
    // window open.
    bool CanCloseFrame();

    // Command handlers (CTavrinView.cpp).
    void OnFormatFont();
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    void OnEditUndo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();

    // Upload and file commands (ViewUploadCommands.cpp).
    void OnUpload();
    void OnStopUpload();
    // Com > Choose Port...: the port the searches try, kept in the settings.
    void OnChoosePort();
    void OnSaveTxtFile();
    void OnFileOpen();
    void OnFileSave();

    // Reports (ViewReportCommands.cpp): each runs its row of the report registry.
    void OnExceptionalEvents();
    void OnComplianceAssessment();
    void OnMonthlySummary();
    void OnCumulativeMonthlySummary();

    // The review window (ViewReviewCommand.cpp), and moving the view to a line of the log.
    void OnReviewEvents();
    void GoToLine(int line);
    pelmar41::review::ReviewWindow* ReviewWindow() const { return m_reviewWindow.get(); }

    // The history window (ViewHistoryCommand.cpp), and opening a saved log or archive as Ctrl+O
    // does once the file is chosen.
    void OnHistory();
    // Com > Service Visit...: the upload as Upload makes it, then the visit's pack.
    void OnServiceVisit();
    pelmar41::HistoryWindow* HistoryWindow() const { return m_historyWindow.get(); }
    void OpenLog(const QString& file);

signals:
    // A command's enabled state may have changed (the frame refreshes its actions).
    void commandStateChanged();
    // The state of the upload (or of the opened log) for the status line; details: the whole
    // story (why a search found nothing), for the line's tooltip.
    void statusChanged(const QString& text, const QString& details = QString());

private:
    // Shows tables the open log holds: the three pointers, the window's title, the review.
    void ShowTables(std::shared_ptr<const pelmar41::ReportTables> tables,
                    const std::string& serialNo, const QString& openedFile);
    struct CommandEntry {
        int id;
        void (CTavrinView::*handler)();
    };
    static std::span<const CommandEntry> CommandMap();
    // Whether a command that has a handler is enabled now (all are, unless listed here).
    bool IsCommandEnabled(int id) const;

    QPrinter& Printer();

    // The reports (ViewReportCommands.cpp).
    void RunReportCommand(pelmar41::ReportKind kind);
    pelmar41::ReportAutomationSet& ReportSet(pelmar41::ReportKind kind);

    // The upload (ViewUploadCommands.cpp).
    bool UploadRunning() const;
    void StartNewLog();
    void AppendLogText(const QString& text);
    // The view's font without the shaping the log's Latin text does not need.
    void ShapeTextOnlyWhereNeeded();
    void OnUploadFinished(const pelmar41::UploadOutcome& outcome);
    // The end of an upload once the history has recorded it: the message, then a visit's pack.
    void OnUploadRecorded(const pelmar41::UploadOutcome& outcome, const std::string& message,
                          const QString& savedNote, bool visit,
                          const pelmar41::UploadRecordNote& history);
    // After a visit's upload: saves the log and makes the pack in the Service Visit dialog.
    void MakeVisitPack(const pelmar41::UploadOutcome& outcome);
    // The file commands' message for a saved log; says how much it holds while an upload runs.
    QString SavedMessage(const pelmar41::FileResult& saved) const;
    // True (after saying so) while an upload runs: the reports wait for its tables.
    bool ReportsWaitForUpload();
    // Says once per log, in the status line, how many integrity findings it has (if any).
    void TellIntegrityFindings();
    // At the end of an upload: the log saved during it is saved again, whole; what to add to the
    // end message.
    QString UpdateLogSavedDuringUpload();
    // An open review window follows new tables (ViewReviewCommand.cpp).
    void RefreshReviewWindow();
    // Shows in the review window the comparison of the log file shown with the previous upload
    // of its interlock, when the history knows it.
    void RefreshReviewComparison();

    pelmar41::IViewPresenter* m_presenter; // not owned; the desktop's until another is handed in

    // The three pointers point into the tables shown (null until there are tables), which the
    // view keeps alive: the open log lets its tables go when an upload starts a new log.
    std::shared_ptr<const pelmar41::ReportTables> m_shownTables;
    const pelmar41::ExceptionalEvents* m_pExceptionalEvents = nullptr;
    const pelmar41::MonthlyCounts* m_pMonthlyCounts = nullptr;
    const pelmar41::MonthDetail* m_pMonthDetail = nullptr;
    // The file the shown log is (the log opened, the archive of the upload); "" for none.
    std::filesystem::path m_logFile;
    // The month labels offered by the month selection.
    std::vector<std::string> m_monthList;
    // The four report automation sets, one per report.
    pelmar41::ReportAutomationSet m_xlEvents;
    pelmar41::ReportAutomationSet m_xlCumulative;
    pelmar41::ReportAutomationSet m_xlMonthly;
    pelmar41::ReportAutomationSet m_xlCompliance;

    // The "Searching device" dialog, and the upload that closes it (declared after it, so the
    // upload ends before the dialog goes).
    std::unique_ptr<CSearchDeviceDlg> m_searchDlg;
    std::unique_ptr<pelmar41::UploadController> m_upload;
    // The log was saved with SaveTxtFile while this upload ran: its file is brought up to date
    // when the upload ends.
    bool m_savedDuringUpload = false;
    // The tables whose integrity findings the status line has told of.
    std::weak_ptr<const pelmar41::ReportTables> m_findingsToldFor;
    // The upload running was started by Service Visit...: its pack follows when it ends.
    bool m_visitAfterUpload = false;
    // The visit's comparison of its upload with the last one, made once for the upload's
    // recording, an open review and the pack; null outside a visit.
    std::shared_ptr<pelmar41::ComparisonOnce> m_visitComparisons;
    // A search started from the no-device dialog: it keeps the units of the one before.
    bool m_searchAgain = false;
    // The window is closing: the end of the upload is not shown in a dialog.
    bool m_closing = false;
    // The upload stopped for closing could not be archived: the window stays open.
    bool m_archiveFailedOnClose = false;

    // Page and printer choices, kept from one print to the next.
    std::unique_ptr<QPrinter> m_printer;

    // The review window, once opened (non-modal; it follows the tables).
    std::unique_ptr<pelmar41::review::ReviewWindow> m_reviewWindow;
    std::unique_ptr<pelmar41::HistoryWindow> m_historyWindow;
};
