// A serial port of the system (a POSIX terminal device) opened exclusively with the interlock's
// line settings (115200 baud, 8 data bits, no parity, 1 stop bit, raw bytes), read by waiting for
// what arrives until a deadline. Only one thread reads; Interrupt may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmar41 {

struct OpenResult {
    bool ok = false;
    int error = 0;      // errno of the failure
    std::string reason; // e.g. "permission denied", "in use by another program"
};

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes the port held, if any, then opens the device exclusively, discards the input waiting
    // there and sets the line up.
    [[nodiscard]] OpenResult Open(const std::string& device);

    // Closes the port; false when the system reports a failure (the port is forgotten anyway).
    bool Close();
    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }

    enum class Arrived { Bytes, Nothing, Interrupted, Dead };
    // Waits for bytes until the deadline and reads what is there, up to n (count: how many).
    // Bytes still readable come before a hang-up; Dead once the line is gone.
    [[nodiscard]] Arrived ReadWhatArrives(std::uint8_t* buf, std::size_t n,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::size_t& count);

    // Makes the current wait and every later one return at once until ClearInterrupt.
    void Interrupt();
    void ClearInterrupt();

private:
    int m_fd = -1;
    int m_wakeFd = -1; // an eventfd: readable while interrupted
};

} // namespace pelmar41
