// The view's "Service Visit..." command: the upload as Upload makes it (units, search, download,
// archive, history), then the log saved in the data folder and the visit's pack in its dialog.
#include "app/shell/CTavrinView.h"
#include "history/catalogue/ComparisonOnce.h"
#include "history/ui/HistoryWindow.h"
#include "upload/link/LogFiles.h"
#include "upload/link/UploadSession.h"
#include "visit/pack/VisitHistory.h"
#include "visit/ui/VisitDialog.h"

#include <QCoreApplication>

using namespace pelmar41;

void CTavrinView::OnServiceVisit() {
    if (UploadRunning() || UploadSession::AnyRunning()) {
        OnUpload(); // says that an upload is running
        return;
    }
    m_visitAfterUpload = true;
    m_visitComparisons = std::make_shared<ComparisonOnce>();
    OnUpload();
    if (!UploadRunning()) {
        m_visitAfterUpload = false; // not started (the units dialog was cancelled) or over
    }
}

void CTavrinView::MakeVisitPack(const UploadOutcome& outcome) {
    if (outcome.end != UploadEnd::Silence || !outcome.archive.ok) {
        Tell(QStringLiteral("Service Visit: no visit pack, the upload did not end whole. What "
                            "arrived is kept in its archive."));
        return;
    }
    const std::filesystem::path dataFolder = DataFolder();
    const FileResult saved = SaveTxtFile(dataFolder);
    if (!saved.ok) {
        Tell(QString::fromStdString(saved.message) +
             QStringLiteral("\nNo visit pack was made; the archive of the upload is kept."));
        return;
    }
    VisitPackRequest request =
        VisitRequestAfterUpload(dataFolder, saved.path, outcome.archive.path, outcome.serialNo,
                                QCoreApplication::applicationDirPath().toStdString(),
                                QCoreApplication::applicationVersion().toStdString());
    // Held here: the pack's steps ask it from their worker thread.
    const std::shared_ptr<ComparisonOnce> comparisons = m_visitComparisons;
    if (comparisons) {
        request.compare = comparisons->Source();
    }
    VisitDialog dialog(this);
    // Modal from the start: no other command runs while the pack is made.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // The client's details are checked once the upload is in, before the pack is made.
    if (dialog.OfferClientDetails(request, outcome.serialNo)) {
        dialog.Run(request);
    }
    if (dialog.Result().ok()) {
        // Said under the pack's place, as the command line says it after the pack's folder.
        const PackRecording recording =
            RecordVisitPack(dataFolder, outcome.archive.path, dialog.Result());
        dialog.AddEndNote(QString::fromStdString(recording.line));
        if (m_historyWindow) {
            m_historyWindow->Reload();
        }
    }
    dialog.exec();
}
