// What the upload session reaches the port and the time through. The window and `pelmar41 upload`
// hand in the production ones (the serial port g_hComm, the steady clock); a test hands in a
// scripted byte source and a clock it moves itself.
#pragma once

#include "upload/link/SerialLink.h"
#include "upload/protocol/ByteSource.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace pelmar41 {

// Opens the ports of the scan; one port at most is open at a time.
class IPortOpener {
public:
    virtual ~IPortOpener() = default;
    // Closes the port held, if any, then opens the device; on success Source() reads from it.
    virtual OpenResult Open(const std::string& device) = 0;
    virtual IByteSource& Source() = 0;
    // Closes the port held, if any; false when the system reports a failure.
    virtual bool Close() = 0;
    // Makes the current read and every later one return at once until ClearInterrupt. Any thread.
    virtual void Interrupt() = 0;
    virtual void ClearInterrupt() = 0;
};

class IClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~IClock() = default;
    virtual TimePoint Now() = 0;
    // Waits up to `duration` on `wake` (lock held) or until `done` holds; returns done().
    virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                         std::chrono::milliseconds duration, const std::function<bool()>& done) = 0;
};

// The serial port g_hComm.
IPortOpener& SerialPortOpener();
// std::chrono::steady_clock and real waits.
IClock& SteadyClock();

} // namespace pelmar41
