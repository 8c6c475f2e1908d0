#include "upload/ui/UploadController.h"

#include "upload/link/UploadGlobals.h"

#include <QMetaObject>
#include <algorithm>

namespace pelmar41 {

UploadController::UploadController(Hooks hooks, IPortOpener& ports, IClock& clock, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_session(ports, clock) {
    m_refresh.setInterval(kRefreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &UploadController::Refresh);
}

UploadController::~UploadController() {
    m_session.Stop();
    m_session.Wait();
}

bool UploadController::Start(UploadOptions options) {
    // Taken before the worker runs, so that a new log it starts at once is not missed.
    m_shown = g_strLogText.Mark();
    if (!m_session.Start(std::move(options), *this)) {
        return false;
    }
    m_refresh.start();
    return true;
}

QString UploadController::StatusText(const UploadProgress& progress) {
    const QString port = QString::fromStdString(progress.port);
    switch (progress.state) {
    case UploadState::Scanning:
        return QStringLiteral("Searching device: trying %1, pass %2").arg(port).arg(progress.pass);
    case UploadState::Receiving:
        return QStringLiteral("Receiving from %1: %2 records, %3 bytes")
            .arg(port)
            .arg(progress.records)
            .arg(progress.bytes);
    case UploadState::Finished:
        return progress.records > 0 || progress.bytes > 0
                   ? QStringLiteral("Upload done: %1 records, %2 bytes")
                         .arg(progress.records)
                         .arg(progress.bytes)
                   : QStringLiteral("Upload done");
    case UploadState::Idle:
        break;
    }
    return {};
}

void UploadController::OnProgress(const UploadProgress& progress) {
    const std::lock_guard guard(m_lock);
    m_progress = progress;
}

void UploadController::OnSearchEnded(bool /*found*/) {
    // The banner reaches the view before the search dialog closes: both requests queue up on
    // the user-interface thread in this order.
    QMetaObject::invokeMethod(this, &UploadController::Refresh, Qt::QueuedConnection);
    if (m_hooks.searchEnded) {
        m_hooks.searchEnded();
    }
}

void UploadController::OnBatch() {
    // One refresh queued at a time: a view that falls behind takes the next batches together.
    if (!m_batchQueued.exchange(true)) {
        QMetaObject::invokeMethod(this, &UploadController::Refresh, Qt::QueuedConnection);
    }
}

void UploadController::OnFinished(const UploadOutcome& outcome) {
    {
        const std::lock_guard guard(m_lock);
        m_outcome = outcome;
    }
    QMetaObject::invokeMethod(this, &UploadController::Finish, Qt::QueuedConnection);
}

void UploadController::Refresh() {
    m_batchQueued = false;
    std::string chunk;
    if (g_strLogText.ReadNew(m_shown, chunk) && m_hooks.newLog) {
        m_hooks.newLog();
    }
    if (!chunk.empty() && m_hooks.appendText) {
        // The view breaks lines at LF; the CR of each line end stays in the log text only.
        chunk.erase(std::remove(chunk.begin(), chunk.end(), '\r'), chunk.end());
        m_hooks.appendText(QString::fromLatin1(chunk.data(), static_cast<qsizetype>(chunk.size())));
    }
    std::optional<UploadProgress> progress;
    {
        const std::lock_guard guard(m_lock);
        const bool due =
            m_progress && (m_progress->state != m_statusState || !m_statusShown.isValid() ||
                           m_statusShown.elapsed() >= kStatusIntervalMs);
        if (due) {
            progress.swap(m_progress);
        }
    }
    if (progress && m_hooks.showStatus) {
        m_statusState = progress->state;
        m_statusShown.start();
        m_hooks.showStatus(StatusText(*progress));
    }
}

void UploadController::StopAndFinish() {
    m_session.Stop();
    Finish(); // the end queued by the worker then finds nothing left to do
}

void UploadController::Finish() {
    m_session.Wait();
    m_refresh.stop();
    Refresh();
    std::optional<UploadOutcome> outcome;
    {
        const std::lock_guard guard(m_lock);
        outcome.swap(m_outcome);
    }
    if (outcome && m_hooks.finished) {
        m_hooks.finished(*outcome);
    }
}

} // namespace pelmar41
