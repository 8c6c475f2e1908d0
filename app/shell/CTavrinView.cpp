/*
 * Implements the log view, a plain-text editor that is also the first command target on the
 * frame's route. OnCmdMsg looks an id up in a fixed table of member handlers, then in the report
 * registry; a query answers whether a handler exists and is enabled. SetReportTables stores tables
 * in the process-wide LogDocument and then ShowTables, which keeps the view's shared pointer and
 * raw pointers into it, retitles the window, refreshes the review window and signals the frame to
 * update command states. Printing reuses one printer, created on first use and named after the
 * log.
 */
#include "app/shell/CTavrinView.h"

#include "app/shell/CommandIds.h"
#include "app/shell/LogScrollBar.h"
#include "app/shell/LogWindowTitle.h"
#include "app/shell/ViewPresenter.h"
#include "app/shell/ViewSettings.h"
#include "history/ui/HistoryWindow.h"
#include "reports/forms/ReportRegistry.h"
#include "review/ui/ReviewWindow.h"
#include "upload/link/LogDocument.h"
#include "upload/ui/CSearchDeviceDlg.h"
#include "upload/ui/UploadController.h"

#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

using namespace pelmar41;

// Messages to the user go through this presenter (see Tell), which is the desktop one by default.
CTavrinView::CTavrinView(QWidget* parent)
    : QPlainTextEdit(parent), m_presenter(&pelmar41::DesktopPresenter()) {
    // Long lines wrap at the window's edge; there is no horizontal scrolling.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Wrapping at the widget's width is what makes the horizontal bar unnecessary.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area owns its bar (a child widget), as Qt does.
    setVerticalScrollBar(new LogScrollBar(this));
    // A saved font is applied only when one loads; otherwise the default font stays.
    if (const auto font = LoadViewFont()) {
        setFont(*font);
    }
    // Runs after any saved font is set, so the no-shaping strategy holds whichever font is in use.
    ShapeTextOnlyWhereNeeded();
}

CTavrinView::~CTavrinView() = default;

// The table is built once; lookup is by id, so the order of the rows does not matter.
std::span<const CTavrinView::CommandEntry> CTavrinView::CommandMap() {
    static const CommandEntry map[] = {
        {ID_UPLOAD, &CTavrinView::OnUpload},
        {ID_STOP_UPLOAD, &CTavrinView::OnStopUpload},
        {ID_SAVE_TXT_FILE, &CTavrinView::OnSaveTxtFile},
        {ID_FORMAT_FONT, &CTavrinView::OnFormatFont},
        {ID_REVIEW_EVENTS, &CTavrinView::OnReviewEvents},
        {ID_HISTORY, &CTavrinView::OnHistory},
        {ID_SERVICE_VISIT, &CTavrinView::OnServiceVisit},
        {ID_CHOOSE_PORT, &CTavrinView::OnChoosePort},
        {ID_FILE_OPEN, &CTavrinView::OnFileOpen},
        {ID_FILE_SAVE, &CTavrinView::OnFileSave},
        {ID_FILE_PRINT, &CTavrinView::OnFilePrint},
        {ID_FILE_PRINT_DIRECT, &CTavrinView::OnFilePrintDirect},
        {ID_FILE_PRINT_PREVIEW, &CTavrinView::OnFilePrintPreview},
        {ID_FILE_PRINT_SETUP, &CTavrinView::OnFilePrintSetup},
        {ID_EDIT_UNDO, &CTavrinView::OnEditUndo},
        {ID_EDIT_CUT, &CTavrinView::OnEditCut},
        {ID_EDIT_COPY, &CTavrinView::OnEditCopy},
        {ID_EDIT_PASTE, &CTavrinView::OnEditPaste},
    };
    return map;
}

bool CTavrinView::IsCommandEnabled(int id) const {
    // Only Stop Upload depends on state, enabled while an upload runs; every other mapped command
    // is always enabled.
    return id != ID_STOP_UPLOAD || UploadRunning();
}

bool CTavrinView::OnCmdMsg(int id, Call call) {
    const auto map = CommandMap();
    const auto entry =
        std::find_if(map.begin(), map.end(), [id](const CommandEntry& e) { return e.id == id; });
    if (entry != map.end()) {
        if (call == Call::Execute) {
            (this->*(entry->handler))();
        }
        // Execute returns true whenever a handler was found, which ends the frame's routing; Query
        // returns whether the command is enabled.
        return call == Call::Execute || IsCommandEnabled(id);
    }
    // The report commands, one per row of the report registry.
    if (const ReportEntry* report = ReportForCommand(id)) {
        // Report commands are always enabled when queried.
        if (call == Call::Execute) {
            RunReportCommand(report->kind);
        }
        return true;
    }
    // Unknown ids return false, so the frame goes on to ask the document and then the application.
    return false;
}

void CTavrinView::SetReportTables(std::shared_ptr<const pelmar41::ReportTables> tables,
                                  std::int32_t firstLine, const std::string& serialNo,
                                  const QString& openedFile) {
    // The process-wide document is updated first, so Tables() agrees with what the view shows.
    LogDocument::Process().SetTables(tables, firstLine, serialNo);
    ShowTables(std::move(tables), serialNo, openedFile);
}

void CTavrinView::ShowTables(std::shared_ptr<const pelmar41::ReportTables> tables,
                             const std::string& serialNo, const QString& openedFile) {
    m_shownTables = std::move(tables);
    const ReportTables* shown = m_shownTables.get();
    // When the view is its own top-level window there is no frame to retitle.
    if (window() != this) {
        window()->setWindowTitle(
            LogWindowTitle(LogIdentity::Of(shown ? serialNo : std::string(),
                                           shown ? &shown->monthlyCounts : nullptr),
                           openedFile));
    }
    // These raw pointers point into m_shownTables, which keeps the tables alive; all three are
    // null when there are no tables.
    m_pExceptionalEvents = shown ? &shown->exceptionalEvents : nullptr;
    m_pMonthlyCounts = shown ? &shown->monthlyCounts : nullptr;
    m_pMonthDetail = shown ? &shown->monthDetail : nullptr;
    RefreshReviewWindow();
    // Lets the frame re-evaluate which commands are enabled.
    emit commandStateChanged();
}

std::shared_ptr<const pelmar41::ReportTables> CTavrinView::Tables() const {
    // Reads the process-wide document rather than m_shownTables; the two differ only after
    // ShowTables is called without SetReportTables.
    return LogDocument::Process().Tables().tables;
}

// Font --------------------------------------------------------------------------------------

void CTavrinView::Tell(const QString& text) {
    m_presenter->ShowMessage(this, text);
}

void CTavrinView::ApplyFont(const QFont& font) {
    setFont(font);
    // The chosen font is saved before the no-shaping strategy is applied to the shown copy.
    SaveViewFont(font);
    ShapeTextOnlyWhereNeeded();
}

void CTavrinView::ShapeTextOnlyWhereNeeded() {
    // The log is Latin text: without kerning and ligatures, which it does not need, its lines are
    // laid out at a fraction of the cost while an upload arrives. Scripts that need shaping keep
    // it.
    QFont shown = font();
    // Applied to a copy of the current font and set back, so the family and size are unchanged.
    shown.setStyleStrategy(QFont::PreferNoShaping);
    setFont(shown);
}

void CTavrinView::OnFormatFont() {
    QFontDialog dialog(font(), window());
    if (dialog.exec() == QDialog::Accepted) {
        ApplyFont(dialog.selectedFont());
    }
}

// Printing ----------------------------------------------------------------------------------

QPrinter& CTavrinView::Printer() {
    // Created once and kept, so choices made in the print and page-setup dialogs persist between
    // commands.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    // The print dialog names a PDF after the document: the interlock and the log's months.
    const LogTables log = LogDocument::Process().Tables();
    const LogIdentity identity =
        LogIdentity::Of(log.serialNo, log.tables ? &log.tables->monthlyCounts : nullptr);
    std::string name = identity.serialNo;
    if (const std::string period = identity.Period(); !period.empty()) {
        // Serial "S1" with period "P" gives "S1 P"; a period alone gives "P"; with neither, the
        // name falls back to "Pelmar41".
        name += (name.empty() ? "" : " ") + period;
    }
    m_printer->setDocName(name.empty() ? QStringLiteral("Pelmar41") : QString::fromStdString(name));
    return *m_printer;
}

void CTavrinView::PrintTo(QPrinter& printer) {
    print(&printer);
}

void CTavrinView::OnFilePrint() {
    QPrintDialog dialog(&Printer(), window());
    if (dialog.exec() == QDialog::Accepted) {
        // Printer() returns the same printer the dialog just configured, only setting its document
        // name again.
        PrintTo(Printer());
    }
}

void CTavrinView::OnFilePrintDirect() {
    QPrinter& printer = Printer();
    // Without a default printer there is nowhere to print directly: let the user choose.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) {
        OnFilePrint();
        return;
    }
    PrintTo(printer);
}

void CTavrinView::OnFilePrintPreview() {
    QPrintPreviewDialog preview(&Printer(), window());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintTo(*printer); });
    preview.exec();
}

void CTavrinView::OnFilePrintSetup() {
    QPageSetupDialog dialog(&Printer(), window());
    dialog.exec();
}

// Editing -----------------------------------------------------------------------------------

void CTavrinView::OnEditUndo() {
    // The editing commands forward to QPlainTextEdit's own undo, cut, copy and paste.
    undo();
}
void CTavrinView::OnEditCut() {
    cut();
}
void CTavrinView::OnEditCopy() {
    copy();
}
void CTavrinView::OnEditPaste() {
    paste();
}
