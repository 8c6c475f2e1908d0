// The serial link to the interlock: the system's serial port (set up as the device needs it) read
// with the timing of the byte-source contract. Only the upload worker reads; Interrupt may be
// called from any thread.
#pragma once

#include "platform/SerialPort.h"
#include "upload/protocol/ByteSource.h"

#include <chrono>
#include <string>

namespace pelmar41 {

class SerialLink final : public IByteSource {
public:
    SerialLink() = default;
    ~SerialLink() override = default;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Closes the port held, if any, then opens the device exclusively, discards the input waiting
    // there and sets the line up.
    OpenResult Open(const std::string& device);

    // Closes the port; false when the system reports a failure (the port is forgotten anyway).
    bool Close();
    bool IsOpen() const { return m_port.IsOpen(); }

    // n bytes, or 100 ms after the last byte, or n + 500 ms in all; PortDead at once on a hang-up
    // or a port error, and for every read after one. An interrupt ends the read as TimedOut.
    ReadResult ReadTimed(std::uint8_t* buf, std::size_t n) override;
    ReadResult ReadAvailable(std::uint8_t* buf, std::size_t n,
                             std::chrono::milliseconds wait) override;

    // Makes the current read and every later one return at once until ClearInterrupt.
    void Interrupt() { m_port.Interrupt(); }
    void ClearInterrupt() { m_port.ClearInterrupt(); }

private:
    using Arrived = SerialPort::Arrived;
    // The port's wait; a dead line stays dead for every later read.
    Arrived ReadWhatArrives(std::uint8_t* buf, std::size_t n,
                            std::chrono::steady_clock::time_point deadline, std::size_t& count);

    SerialPort m_port;
    bool m_dead = false;
};

} // namespace pelmar41
