// The upload as the window drives it: runs one UploadSession, brings its text into the view in
// batches (at most about 30 view updates a second, always appended, never the whole text again),
// keeps the status line up to date and reports the end on the user-interface thread.
#pragma once

#include "upload/link/UploadGlobals.h"
#include "upload/link/UploadSession.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <mutex>
#include <optional>

namespace pelmar41 {

class UploadController final : public QObject, private IUploadObserver {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> newLog; // the upload started a new log: clear the view
        std::function<void(const QString&)> appendText; // new log text for the end of the view
        std::function<void(const QString&)> showStatus; // the status line
        std::function<void()> searchEnded;              // called on the worker thread
        std::function<void(const UploadOutcome&)> finished;
    };

    // The uploads open their ports through `ports` and read the time from `clock`.
    UploadController(Hooks hooks, IPortOpener& ports, IClock& clock, QObject* parent = nullptr);
    ~UploadController() override; // stops a running upload and waits for its end steps

    // Starts an upload; the view is taken to show g_strLogText up to its present end (until the
    // upload starts its new log). False when an upload is already running.
    bool Start(UploadOptions options);
    void CancelScan() { m_session.CancelScan(); }
    void Stop() { m_session.Stop(); }
    // Stops the upload and runs its end at once (the finished hook included), before returning.
    void StopAndFinish();
    bool Running() const { return m_session.Running(); }

    // What arrived goes to the view in batches, a dozen a second: each batch costs the view one
    // layout of its new lines and one repaint, and a line still shows within 100 ms of its
    // arrival.
    static constexpr int kRefreshIntervalMs = 80;
    static constexpr int kStatusIntervalMs = 250; // the counts on the status line, a few a second

    // The status line for a progress report.
    static QString StatusText(const UploadProgress& progress);

private:
    void OnProgress(const UploadProgress& progress) override;
    void OnSearchEnded(bool found) override;
    void OnFinished(const UploadOutcome& outcome) override;

    void Refresh();
    void Finish();

    Hooks m_hooks;
    UploadSession m_session;
    QTimer m_refresh;
    SharedText::ReadMark m_shown; // how much of the log the view shows
    QElapsedTimer m_statusShown;
    UploadState m_statusState = UploadState::Idle;
    std::mutex m_lock; // guards the two below (written by the worker)
    std::optional<UploadProgress> m_progress;
    std::optional<UploadOutcome> m_outcome;
};

} // namespace pelmar41
