// The view's upload and file commands: Upload, Stop Upload, SaveTxtFile, and the log text through
// Ctrl+S (save where the user chooses) and Ctrl+O (open a saved log or archive).
#include "app/shell/CTavrinView.h"
#include "app/shell/CommandIds.h"
#include "app/shell/LogScrollBar.h"
#include "app/shell/ViewPresenter.h"
#include "app/shell/ViewSettings.h"
#include "history/catalogue/ComparisonOnce.h"
#include "history/catalogue/HistoryThread.h"
#include "history/catalogue/UploadRecording.h"
#include "upload/link/LogFiles.h"
#include "upload/link/PortNames.h"
#include "upload/link/UploadGlobals.h"
#include "upload/ui/CSearchDeviceDlg.h"
#include "upload/ui/CSetProjectInfoDlg.h"
#include "upload/ui/NoDeviceDlg.h"
#include "upload/ui/PortChoiceDlg.h"
#include "upload/ui/UploadController.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <limits>
#include <utility>

using namespace pelmar41;

namespace {

constexpr int kRecentLogCount = 4;
const QString kRecentLogKey = QStringLiteral("Recent File List/File%1");
const QString kLogFileFilter = QStringLiteral("Log text (*.txt *.ch);;All files (*)");
// What the dialogs of an upload made for a service visit say first in their titles.
const QString kVisitPurpose = QStringLiteral("Service Visit");

// The view breaks lines at LF; the CR of each line end belongs to the log text only.
QString ForView(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QStringList RecentLogs() {
    const QSettings settings;
    QStringList logs;
    for (int i = 1; i <= kRecentLogCount; ++i) {
        const QString file = settings.value(kRecentLogKey.arg(i)).toString();
        if (!file.isEmpty()) {
            logs.append(file);
        }
    }
    return logs;
}

void RememberLog(const QString& file) {
    QStringList logs = RecentLogs();
    logs.removeAll(file);
    logs.prepend(file);
    QSettings settings;
    for (int i = 1; i <= kRecentLogCount; ++i) {
        const QString value = i <= logs.size() ? logs[i - 1] : QString();
        if (value.isEmpty()) {
            settings.remove(kRecentLogKey.arg(i));
        } else {
            settings.setValue(kRecentLogKey.arg(i), value);
        }
    }
}

// A file dialog of the program's own (the same on every desktop, and testable offscreen) that
// offers the recently used logs.
QString AskForLogFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& suggestion) {
    QFileDialog dialog(parent, mode == QFileDialog::AcceptOpen ? QStringLiteral("Open Log")
                                                               : QStringLiteral("Save Log"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(kLogFileFilter);
    const QStringList recent = RecentLogs();
    dialog.setHistory(recent);
    // Both start in the data folder, where the logs are; the recent ones are in the history, and
    // the latest is preselected when it lies there.
    const QString dataFolder = QDir(FromPath(DataFolder())).absolutePath();
    dialog.setDirectory(dataFolder);
    if (!suggestion.isEmpty()) {
        dialog.selectFile(suggestion);
    } else if (!recent.isEmpty() && QFileInfo(recent.front()).absolutePath() == dataFolder) {
        dialog.selectFile(recent.front());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

// The most records one upload takes (setting Upload/MaxRecords; a value that is no positive
// number counts as unset).
std::int32_t MaxRecordsSetting() {
    bool number = false;
    const qlonglong value =
        QSettings().value(QStringLiteral("Upload/MaxRecords")).toLongLong(&number);
    return number && value > 0 && value <= std::numeric_limits<std::int32_t>::max()
               ? static_cast<std::int32_t>(value)
               : kDefaultMaxRecords;
}

} // namespace

bool CTavrinView::UploadRunning() const {
    return m_upload && m_upload->Running();
}

void CTavrinView::StartNewLog() {
    // A new log is shown from its beginning and followed as it grows.
    clear();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CTavrinView::AppendLogText(const QString& text) {
    QScrollBar* scroll = verticalScrollBar();
    // The bar's range grows and its value follows: it is repainted once, if its picture changed.
    auto* const logBar = qobject_cast<LogScrollBar*>(scroll);
    if (logBar != nullptr) {
        logBar->Hold();
    }
    const auto release = qScopeGuard([logBar] {
        if (logBar != nullptr) {
            logBar->Release();
        }
    });
    const bool followEnd = scroll->value() == scroll->maximum();
    const QTextBlock oldLast = document()->lastBlock();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    {
        // A batch of lines at the end changes nothing above it: the layout lays out the new
        // blocks only, and its request to repaint the whole view is left unsaid (what is in
        // sight is repainted below).
        const QSignalBlocker quiet(layout);
        // The log goes at the end, whatever the user has typed or selected; the undo history of
        // the view is not made to hold the whole log.
        document()->setUndoRedoEnabled(false);
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        document()->setUndoRedoEnabled(true);
    }
    emit layout->documentSizeChanged(layout->documentSize()); // the scroll bar's new range
    if (followEnd) {
        // Scrolling moves what is shown already and repaints only the lines that come in.
        scroll->setValue(scroll->maximum());
    }
    // Where the new text lands: from the line that was the last one down. Repainted only when it
    // is in sight (not when the agent has scrolled away from the end).
    const QRectF landed = blockBoundingGeometry(oldLast).translated(contentOffset());
    const QRect view = viewport()->rect();
    if (landed.top() < view.bottom()) {
        viewport()->update(
            QRect(0, std::max(0, static_cast<int>(landed.top())), view.width(), view.height()));
    }
}

void CTavrinView::OnUploadFinished(const UploadOutcome& outcome) {
    if (outcome.DeviceFound()) {
        m_logFile = outcome.archive.ok ? outcome.archive.path : std::filesystem::path();
        SetReportTables(outcome.tables, 1, g_strSerialNo.Copy());
    } else {
        emit commandStateChanged();
    }
    const QString savedNote = UpdateLogSavedDuringUpload();
    const std::string message = outcome.Message();
    emit statusChanged(QString::fromStdString(outcome.StatusText()),
                       QString::fromStdString(message));
    if (m_closing) {
        // The window closes now; only a log that could not be archived holds it open.
        m_archiveFailedOnClose = outcome.archiveAttempted && !outcome.archive.ok;
        if (m_archiveFailedOnClose) {
            Tell(QString::fromStdString(outcome.archive.message));
        }
        return;
    }
    const bool visit = std::exchange(m_visitAfterUpload, false);
    if (!visit) {
        m_visitComparisons.reset();
    }
    if (outcome.end == UploadEnd::NoDevice) {
        // Each port tried and why it gave nothing, and a way to choose the port; the next search
        // runs with the units just chosen (a visit goes on as a visit).
        NoDeviceDlg dialog(outcome, visit ? kVisitPurpose : QString(), this);
        if (dialog.exec() == NoDeviceDlg::SearchAgain) {
            QMetaObject::invokeMethod(
                this,
                [this, visit] {
                    m_searchAgain = true;
                    visit ? OnServiceVisit() : OnUpload();
                    m_searchAgain = false;
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // The history records the archived upload on its own thread; its line ends the message, which
    // is said when the recording is done.
    UploadOptions recorded;
    recorded.archiveFolder = DataFolder();
    recorded.units = ParseDisplayUnits(g_strShowUnit, g_strTempUnit);
    const std::string version = QCoreApplication::applicationVersion().toStdString();
    const auto finished = std::make_shared<const UploadOutcome>(outcome);
    // A visit's comparison is made once, here or by whichever of its users asks first; the
    // recording keeps the visit's comparisons alive while it runs.
    const std::shared_ptr<ComparisonOnce> comparisons = visit ? m_visitComparisons : nullptr;
    HistoryThread::Post(
        this,
        [finished, recorded, version, comparisons] {
            return RecordUploadInHistory(*finished, recorded, version,
                                         comparisons ? comparisons->Source() : CompareTexts{});
        },
        [this, finished, message, savedNote, visit](const UploadRecordNote& history) {
            OnUploadRecorded(*finished, message, savedNote, visit, history);
        });
}

void CTavrinView::OnUploadRecorded(const UploadOutcome& outcome, const std::string& message,
                                   const QString& savedNote, bool visit,
                                   const UploadRecordNote& history) {
    const bool worthSaying = outcome.DeviceFound();
    std::string told = message;
    if (!history.text.empty()) {
        told += "\n" + history.text;
        // Now that the history knows the upload, an open review shows the comparison.
        RefreshReviewComparison();
    }
    if (history.warning) {
        // Records of the last upload are gone or different: the device's memory was altered.
        m_presenter->ShowWarning(this, QStringLiteral("Records missing or changed - Pelmar41"),
                                 QString::fromStdString(told) + savedNote);
    } else if (worthSaying && !told.empty()) {
        Tell(QString::fromStdString(told) + savedNote);
    }
    if (visit && outcome.DeviceFound()) {
        MakeVisitPack(outcome);
    }
    m_visitComparisons.reset();
}

QString CTavrinView::UpdateLogSavedDuringUpload() {
    if (!std::exchange(m_savedDuringUpload, false)) {
        return {};
    }
    // The file saved part-way holds only part of the log: it takes the whole log now.
    const FileResult saved = SaveTxtFile(DataFolder());
    if (saved.ok) {
        return QStringLiteral("\nThe log saved during the upload now holds all %1 records: %2")
            .arg(saved.records)
            .arg(QString::fromStdString(saved.path.string()));
    }
    return QStringLiteral("\nThe log saved during the upload holds only part of it and could not "
                          "be brought up to date: %1\nSave it again with Com > SaveTxtFile.")
        .arg(QString::fromStdString(saved.message));
}

bool CTavrinView::CanCloseFrame() {
    if (!UploadRunning()) {
        return true;
    }
    const auto answer =
        QMessageBox::question(window(), QStringLiteral("Pelmar41"),
                              QStringLiteral("An upload is running. Stop it and close Pelmar41?\n"
                                             "What was received is kept in the upload's archive."),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes || !UploadRunning()) {
        return answer == QMessageBox::Yes;
    }
    m_closing = true;
    m_archiveFailedOnClose = false;
    m_upload->StopAndFinish(); // the end steps run now (OnUploadFinished included)
    m_closing = false;
    return !m_archiveFailedOnClose;
}

void CTavrinView::OnUpload() {
    if (UploadRunning() || UploadSession::AnyRunning()) {
        Tell(QStringLiteral("An upload is already running. Wait for it to end, "
                            "or stop it with Com > Stop Upload."));
        return;
    }
    const QString purpose = m_visitAfterUpload ? kVisitPurpose : QString();
    // Searching again after a search that found nothing keeps the units chosen for it.
    DisplayUnits units = ParseDisplayUnits(g_strShowUnit, g_strTempUnit);
    if (!m_searchAgain) {
        CSetProjectInfoDlg settings(this);
        if (!purpose.isEmpty()) {
            settings.setWindowTitle(DialogTitle(purpose, QStringLiteral("Units")));
        }
        const UploadUnits lastUnits = LoadUploadUnits();
        settings.Preselect(lastUnits.showUnit, lastUnits.tempUnit);
        if (settings.exec() != QDialog::Accepted) {
            return;
        }
        SaveUploadUnits({settings.m_strShowUnit, settings.m_strTempUnit});
        // The globals mirror the chosen units by name.
        g_strShowUnit = NameOf(settings.m_units.reading);
        g_strTempUnit = NameOf(settings.m_units.temperature);
        units = settings.m_units;
    }

    if (!m_searchDlg) {
        m_searchDlg = std::make_unique<CSearchDeviceDlg>(this);
    }
    if (!m_upload) {
        UploadController::Hooks hooks;
        hooks.newLog = [this] { StartNewLog(); };
        hooks.appendText = [this](const QString& text) { AppendLogText(text); };
        hooks.showStatus = [this](const QString& text) { emit statusChanged(text); };
        hooks.searchEnded = [dialog = m_searchDlg.get()] { dialog->RequestClose(); };
        hooks.finished = [this](const UploadOutcome& outcome) { OnUploadFinished(outcome); };
        // The serial port g_hComm and the real time.
        m_upload =
            std::make_unique<UploadController>(std::move(hooks), SerialPortOpener(), SteadyClock());
    }

    UploadOptions options;
    options.ports = ScanPortList({});
    options.units = units;
    options.archiveFolder = DataFolder();
    options.maxRecords = MaxRecordsSetting();
    options.gather = kLineGather;

    // The view keeps the earlier log until the device answers: then the new log replaces it.
    m_searchDlg->SetPurpose(purpose);
    m_searchDlg->Arm();
    if (!m_upload->Start(std::move(options))) {
        Tell(QStringLiteral("An upload is already running."));
        return;
    }
    emit commandStateChanged();
    if (m_searchDlg->exec() != QDialog::Accepted) {
        m_upload->CancelScan(); // the agent gave up: no device is taken later
    }
}

void CTavrinView::OnChoosePort() {
    PortChoiceDlg choice(QStringLiteral("Choose Port"), this);
    if (choice.exec() == QDialog::Accepted) {
        const std::vector<std::string> ports = RememberedPorts();
        emit statusChanged(
            ports.empty() ? QStringLiteral("The search tries every port the "
                                           "system lists")
                          : QStringLiteral("The search tries %1")
                                .arg(QString::fromStdString(ports.front()) +
                                     (ports.size() > 1 ? QStringLiteral(", ...") : QString())));
    }
}

void CTavrinView::OnStopUpload() {
    if (m_upload) {
        m_upload->Stop();
    }
}

QString CTavrinView::SavedMessage(const FileResult& saved) const {
    QString message = QString::fromStdString(saved.message);
    if (saved.ok && UploadRunning()) {
        message += QStringLiteral("\nThe upload is still running: the saved log is partial and "
                                  "holds %1 records.")
                       .arg(saved.records);
    } else if (!saved.ok && !saved.path.empty()) {
        message += QStringLiteral("\nThe log is kept; save it elsewhere with Ctrl+S.");
    }
    return message;
}

void CTavrinView::OnSaveTxtFile() {
    Tell(QStringLiteral("Save Txt File"));
    const FileResult saved = SaveTxtFile(DataFolder());
    m_savedDuringUpload = m_savedDuringUpload || (saved.ok && UploadRunning());
    Tell(SavedMessage(saved));
}

void CTavrinView::OnFileSave() {
    const LogTextSnapshot log = LogTextSnapshot::Take();
    if (log.text.Empty()) {
        Tell(QStringLiteral("Nothing to save: no log has been uploaded yet."));
        return;
    }
    const QString suggestion = FromPath(DataFolder() / (SafeFileStem(log.serialNo) + ".txt"));
    const QString file = AskForLogFile(this, QFileDialog::AcceptSave, suggestion);
    if (file.isEmpty()) {
        return;
    }
    const FileResult saved = SaveLogTextAs(file.toStdString());
    if (saved.ok) {
        RememberLog(file);
    }
    Tell(SavedMessage(saved));
}

void CTavrinView::OnFileOpen() {
    if (UploadRunning()) {
        Tell(QStringLiteral("An upload is running; open the log when it ends."));
        return;
    }
    const QString file = AskForLogFile(this, QFileDialog::AcceptOpen, {});
    if (!file.isEmpty()) {
        OpenLog(file);
    }
}

void CTavrinView::OpenLog(const QString& file) {
    const OpenedLog opened = OpenLogFile(file.toStdString());
    if (!opened.ok) {
        Tell(QString::fromStdString(opened.message));
        return;
    }
    RememberLog(file);
    m_logFile = QFile::encodeName(file).toStdString();
    auto tables = std::make_shared<const ReportTables>(opened.contents.tables);
    LogDocument::Process().Open(
        opened.text, opened.contents.serialNo,
        {tables, opened.contents.uploadFirstLine, opened.contents.serialNo});
    setPlainText(ForView(opened.text));
    ShowTables(std::move(tables), opened.contents.serialNo, QFileInfo(file).fileName());
    QString status =
        QStringLiteral("Opened %1: %2 records").arg(file).arg(opened.contents.tables.recordCount);
    if (const std::int32_t overlong = opened.contents.overlongLineCount; overlong > 0) {
        status += QStringLiteral(", %1 too long for a report left out").arg(overlong);
    }
    emit statusChanged(status);
}
