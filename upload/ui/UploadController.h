// The upload as the window drives it: runs one UploadSession, brings its text into the view in
// batches (one for each of the session's takes from the line, always appended, never the whole
// text again), keeps the status line up to date and reports the end on the user-interface thread.
#pragma once

#include "upload/link/UploadGlobals.h"
#include "upload/link/UploadSession.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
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

    // What arrived goes to the view in batches, as the session takes it from the line (every
    // kLineGather): each batch costs the view one layout of its new lines and one repaint, and a
    // line still shows within 100 ms of its arrival. The timer only keeps the status line going
    // (and shows what a session that takes no batches brings).
    // The counts on the status line, once a second: each new text lays out the status bar again.
    static constexpr int kStatusIntervalMs = 1000;
    static constexpr int kRefreshIntervalMs = kStatusIntervalMs;

    // The status line for a progress report.
    static QString StatusText(const UploadProgress& progress);

private:
    void OnProgress(const UploadProgress& progress) override;
    void OnSearchEnded(bool found) override;
    void OnBatch() override;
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
    std::atomic<bool> m_batchQueued{false}; // a refresh for a batch waits on the event queue
};

} // namespace pelmar41
