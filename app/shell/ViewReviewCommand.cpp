// The view's "Review Events..." command: the non-modal review window over the report tables, and
// moving the view to the log line the window points at.
#include "app/shell/CTavrinView.h"
#include "app/shell/ViewPresenter.h"
#include "history/catalogue/CatalogueComparison.h"
#include "history/catalogue/ComparisonOnce.h"
#include "platform/LogFileBytes.h"
#include "reports/engine/ReportFrame.h"
#include "review/ui/ReviewWindow.h"
#include "upload/link/LogDocument.h"
#include "upload/link/LogFiles.h"

#include <QTextBlock>

using namespace pelmar41;

// Builds the review window on first use; later calls only bring it forward, since
// RefreshReviewWindow is what reloads its tables.
void CTavrinView::OnReviewEvents() {
    // The same checks as the reports.
    if (ReportsWaitForUpload()) {
        return;
    }
    // A missing count table and an empty one are told apart, each with its own message.
    if (m_pMonthlyCounts == nullptr) {
        Tell(QString::fromUtf8(kMsgPleaseUpload.data(),
                               static_cast<qsizetype>(kMsgPleaseUpload.size())));
        return;
    }
    if (m_pMonthlyCounts->empty()) {
        Tell(QString::fromUtf8(kMsgUploadNull.data(),
                               static_cast<qsizetype>(kMsgUploadNull.size())));
        return;
    }
    if (!m_reviewWindow) {
        m_reviewWindow = std::make_unique<review::ReviewWindow>(this);
        // Connected once, when the window is made, so each line the window asks for moves this
        // view through GoToLine.
        connect(m_reviewWindow.get(), &review::ReviewWindow::lineRequested, this,
                &CTavrinView::GoToLine);
        const LogTables log = LogDocument::Process().Tables();
        m_reviewWindow->SetTables(log.tables, log.firstLine, log.serialNo);
        // The comparison is set after the tables.
        RefreshReviewComparison();
    }
    // The window is non-modal and may lie behind the main window, so it is shown, raised and
    // activated.
    m_reviewWindow->show();
    m_reviewWindow->raise();
    m_reviewWindow->activateWindow();
}

void CTavrinView::RefreshReviewWindow() {
    if (!m_reviewWindow) {
        return;
    }
    // Tables are replaced only when the log document holds some; otherwise the window keeps what
    // it shows.
    if (const LogTables log = LogDocument::Process().Tables(); log.tables) {
        m_reviewWindow->SetTables(log.tables, log.firstLine, log.serialNo);
        RefreshReviewComparison();
    }
}

void CTavrinView::RefreshReviewComparison() {
    if (!m_reviewWindow || m_pMonthlyCounts == nullptr || m_logFile.empty()) {
        return;
    }
    // An unreadable log leaves the window's earlier comparison; a visit's comparisons are passed,
    // otherwise an empty CompareTexts.
    const LogFileBytes log = ReadLogFileBytes(m_logFile);
    if (log.ok()) {
        m_reviewWindow->SetUploadComparison(CompareWithCatalogue(
            DataFolder(), m_logFile, log.bytes,
            m_visitComparisons ? m_visitComparisons->Source() : CompareTexts{}));
    }
}

void CTavrinView::GoToLine(int line) {
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid()) {
        return;
    }
    QTextCursor cursor(block);
    // The whole line is selected so it stands out once centred.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    centerCursor();
    // The request comes from the review window, so the view's own window is brought forward and
    // given the focus.
    window()->raise();
    window()->activateWindow();
    setFocus();
}
