/*
 * Production versions of the session's port and clock: the opener passes each call to the serial
 * link g_hComm, and the clock uses steady_clock with real waits. Each is a function-local static,
 * built on first use and shared by every caller.
 */
#include "upload/link/SessionClock.h"

#include "upload/link/CommPort.h"

namespace pelmar41 {
namespace {

class CommPortOpener final : public IPortOpener {
public:
    OpenResult Open(const std::string& device) override { return OpenCommPort(device); }
    IByteSource& Source() override { return g_hComm; }
    bool Close() override { return g_hComm.Close(); }
    void Interrupt() override { g_hComm.Interrupt(); }
    void ClearInterrupt() override { g_hComm.ClearInterrupt(); }
};

class RealClock final : public IClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 std::chrono::milliseconds duration, const std::function<bool()>& done) override {
        // With a predicate, wait_for returns done() as it stands at the end, even after a
        // time-out.
        return wake.wait_for(lock, duration, done);
    }
};

} // namespace

IPortOpener& SerialPortOpener() {
    static CommPortOpener opener;
    return opener;
}

IClock& SteadyClock() {
    static RealClock clock;
    return clock;
}

} // namespace pelmar41
