// Runs upload sessions against interlock-sim and records what they report.
#pragma once

#include "tests/upload/SimProcess.h"
#include "upload/link/UploadGlobals.h"
#include "upload/link/UploadSession.h"

#include <gtest/gtest.h>
#include <mutex>
#include <optional>

namespace pelmar41::test {

// Collects what an upload session reports; every callback and getter takes m_lock, so the test
// thread can poll while the session calls in from elsewhere, and the getters return copies.
class RecordingObserver final : public IUploadObserver {
public:
    void OnProgress(const UploadProgress& progress) override {
        const std::lock_guard guard(m_lock);
        // Only the latest progress report is kept; each call overwrites the one before.
        m_lastPass = progress.pass;
        m_lastState = progress.state;
        m_lastRecords = progress.records;
    }
    void OnText(std::string_view text) override {
        const std::lock_guard guard(m_lock);
        m_text.append(text);
    }
    void OnBatch() override {
        const std::lock_guard guard(m_lock);
        ++m_batches;
    }
    void OnSearchEnded(bool found) override {
        const std::lock_guard guard(m_lock);
        m_searchEnded = true;
        m_found = found;
        // Keeps the text as it stood when the search ended, apart from anything that arrives
        // later.
        m_textAtSearchEnd = m_text;
    }
    void OnFinished(const UploadOutcome& outcome) override {
        const std::lock_guard guard(m_lock);
        // Setting this ends the wait in RunUpload, which polls Outcome().
        m_outcome = outcome;
    }

    std::optional<UploadOutcome> Outcome() const {
        const std::lock_guard guard(m_lock);
        return m_outcome;
    }
    std::string Text() const {
        const std::lock_guard guard(m_lock);
        return m_text;
    }
    std::string TextAtSearchEnd() const {
        const std::lock_guard guard(m_lock);
        return m_textAtSearchEnd;
    }
    bool SearchEnded() const {
        const std::lock_guard guard(m_lock);
        return m_searchEnded;
    }
    int LastPass() const {
        const std::lock_guard guard(m_lock);
        return m_lastPass;
    }
    UploadState LastState() const {
        const std::lock_guard guard(m_lock);
        return m_lastState;
    }
    std::int32_t LastRecords() const {
        const std::lock_guard guard(m_lock);
        return m_lastRecords;
    }
    int Batches() const {
        const std::lock_guard guard(m_lock);
        return m_batches;
    }

private:
    // Mutable so the const getters can lock it.
    mutable std::mutex m_lock;
    std::string m_text;
    std::string m_textAtSearchEnd;
    bool m_searchEnded = false;
    bool m_found = false;
    int m_lastPass = 0;
    UploadState m_lastState = UploadState::Idle;
    std::int32_t m_lastRecords = 0;
    int m_batches = 0;
    std::optional<UploadOutcome> m_outcome;
};

// Short pauses so the tests run quickly; the time-outs that guard against a hang stay generous.
inline UploadOptions QuickOptions(std::vector<std::string> ports) {
    UploadOptions options;
    // Only ports, afterBanner and silence are set here; every other option keeps UploadOptions'
    // defaults.
    options.ports = std::move(ports);
    options.afterBanner = std::chrono::milliseconds(200);
    options.silence = std::chrono::milliseconds(1500);
    return options;
}

// Arguments for interlock-sim that keep its header pause short.
inline std::vector<std::string> SimArgs(std::vector<std::string> extra) {
    // Extra arguments follow the header pause: {"--count", "30"} gives --header-delay 0.4 --count
    // 30.
    std::vector<std::string> args{"--header-delay", "0.4"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Runs one session to its end; fails the test when it does not end within timeoutSeconds.
inline UploadOutcome RunUpload(UploadOptions options, RecordingObserver& observer,
                               double timeoutSeconds = 60) {
    // Starts the session and polls every 5 ms for OnFinished. On time-out it asks the session to
    // stop; Wait runs in both cases, so the session has ended before it is destroyed here. Without
    // an outcome the result is a default UploadOutcome, and the test has already failed.
    UploadSession session(SerialPortOpener(), SteadyClock());
    EXPECT_TRUE(session.Start(std::move(options), observer));
    const bool ended = WaitFor([&] { return observer.Outcome().has_value(); }, timeoutSeconds);
    if (!ended) {
        session.Stop();
    }
    session.Wait();
    EXPECT_TRUE(ended) << "the upload did not end";
    return observer.Outcome().value_or(UploadOutcome{});
}

} // namespace pelmar41::test
