// The serial link to the interlock over a POSIX terminal device: the line settings the device
// needs (115200 baud, 8 data bits, no parity, 1 stop bit, raw bytes) and the timed read of the
// byte-source contract. Only the upload worker reads; Interrupt may be called from any thread.
#pragma once

#include "upload/protocol/ByteSource.h"

#include <chrono>
#include <string>

namespace pelmar41 {

struct OpenResult {
    bool ok = false;
    int error = 0;      // errno of the failure
    std::string reason; // e.g. "permission denied", "in use by another program"
};

class SerialLink final : public IByteSource {
public:
    SerialLink();
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Closes the port held, if any, then opens the device exclusively, discards the input waiting
    // there and sets the line up.
    OpenResult Open(const std::string& device);

    // Closes the port; false when the system reports a failure (the port is forgotten anyway).
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }

    // n bytes, or 100 ms after the last byte, or n + 500 ms in all; PortDead at once on a hang-up
    // or a port error, and for every read after one. An interrupt ends the read as TimedOut.
    ReadResult ReadTimed(std::uint8_t* buf, std::size_t n) override;
    ReadResult ReadAvailable(std::uint8_t* buf, std::size_t n,
                             std::chrono::milliseconds wait) override;

    // Makes the current read and every later one return at once until ClearInterrupt.
    void Interrupt();
    void ClearInterrupt();

private:
    enum class Arrived { Bytes, Nothing, Interrupted, Dead };
    // Waits for bytes until the deadline and reads what is there, up to n (count: how many).
    Arrived ReadWhatArrives(std::uint8_t* buf, std::size_t n,
                            std::chrono::steady_clock::time_point deadline, std::size_t& count);

    int m_fd = -1;
    int m_wakeFd = -1; // an eventfd: readable while interrupted
    bool m_dead = false;
};

} // namespace pelmar41
