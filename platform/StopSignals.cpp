/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the constructing thread, so they stay pending instead of
 * being delivered. Wait then takes one, with a timeout. Release or the destructor puts back the
 * earlier mask.
 */
#include "platform/StopSignals.h"

#include <csignal>
#include <ctime>
#include <pthread.h>

namespace pelmar41 {

struct StopSignalWait::Masks {
    sigset_t stop;
    sigset_t previous;
    bool held = false;
};

StopSignalWait::StopSignalWait() : m_masks(std::make_unique<Masks>()) {
    sigemptyset(&m_masks->stop);
    sigaddset(&m_masks->stop, SIGINT);
    sigaddset(&m_masks->stop, SIGTERM);
    sigaddset(&m_masks->stop, SIGHUP);
    // held is true only when blocking succeeded, so Release restores the saved mask only then, and
    // only once.
    m_masks->held = pthread_sigmask(SIG_BLOCK, &m_masks->stop, &m_masks->previous) == 0;
}

StopSignalWait::~StopSignalWait() {
    Release();
}

bool StopSignalWait::Wait(std::chrono::milliseconds most) const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(most);
    // The timeout is split into seconds and nanoseconds; 1500 ms becomes 1 s and 500000000 ns.
    const timespec tick{static_cast<std::time_t>(seconds.count()),
                        static_cast<long>(std::chrono::nanoseconds(most - seconds).count())};
    // sigtimedwait returns the number of the signal it took, or -1 on timeout or error, hence the
    // > 0 test.
    return sigtimedwait(&m_masks->stop, nullptr, &tick) > 0;
}

void StopSignalWait::Release() {
    if (m_masks->held) {
        pthread_sigmask(SIG_SETMASK, &m_masks->previous, nullptr);
        m_masks->held = false;
    }
}

} // namespace pelmar41
