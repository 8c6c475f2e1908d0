/*
 * Reads the serial port with the timing the byte-source contract asks for, and remembers a dead
 * line so that every later read returns PortDead at once until Open or Close clears the mark.
 * ReadTimed loops on the port's wait until n bytes arrive, the pause after the last byte runs out
 * or the whole budget does; ReadAvailable returns what the first arrival brings.
 */
#include "upload/link/SerialLink.h"

#include <chrono>

namespace pelmar41 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kIntervalTimeout{100}; // longest pause between two bytes
constexpr milliseconds kTotalTimeoutConstant{500};
constexpr milliseconds kTotalTimeoutPerByte{1};

} // namespace

OpenResult SerialLink::Open(const std::string& device) {
    // A newly opened port starts live, so a hang-up on the one before does not carry over.
    m_dead = false;
    return m_port.Open(device);
}

bool SerialLink::Close() {
    m_dead = false;
    return m_port.Close();
}

SerialLink::Arrived SerialLink::ReadWhatArrives(std::uint8_t* buf, std::size_t n,
                                                Clock::time_point deadline, std::size_t& count) {
    const Arrived arrived = m_port.ReadWhatArrives(buf, n, deadline, count);
    if (arrived == Arrived::Dead) {
        m_dead = true;
    }
    return arrived;
}

ReadResult SerialLink::ReadTimed(std::uint8_t* buf, std::size_t n) {
    ReadResult result{0, ReadEnd::TimedOut};
    if (!m_port.IsOpen() || m_dead) {
        result.end = ReadEnd::PortDead;
        return result;
    }
    const auto start = Clock::now();
    // The whole budget grows with the request: for n = 20 it ends 500 + 20 = 520 ms after the
    // start.
    const auto totalDeadline =
        start + kTotalTimeoutConstant + kTotalTimeoutPerByte * static_cast<long>(n);
    auto lastByte = start;
    while (result.count < n) {
        auto deadline = totalDeadline;
        // Before the first byte only the total deadline holds; after one, the earlier of 100 ms
        // past the last byte and the total: a byte at 480 ms of a 520 ms budget leaves 520.
        if (result.count > 0 && lastByte + kIntervalTimeout < deadline) {
            deadline = lastByte + kIntervalTimeout;
        }
        if (Clock::now() >= deadline) {
            return result;
        }
        std::size_t got = 0;
        switch (ReadWhatArrives(buf + result.count, n - result.count, deadline, got)) {
        case Arrived::Bytes:
            result.count += got;
            lastByte = Clock::now();
            break;
        case Arrived::Nothing:
            break;
        case Arrived::Interrupted:
            return result; // ends like a time-out
        case Arrived::Dead:
            result.end = ReadEnd::PortDead;
            return result;
        }
    }
    result.end = ReadEnd::Complete;
    return result;
}

ReadResult SerialLink::ReadAvailable(std::uint8_t* buf, std::size_t n,
                                     std::chrono::milliseconds wait) {
    if (!m_port.IsOpen() || m_dead) {
        return {0, ReadEnd::PortDead};
    }
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        std::size_t got = 0;
        switch (ReadWhatArrives(buf, n, deadline, got)) {
        case Arrived::Bytes:
            // One arrival ends the call: fewer than n bytes come back as TimedOut with their
            // count.
            return {got, got == n ? ReadEnd::Complete : ReadEnd::TimedOut};
        case Arrived::Nothing:
            break;
        case Arrived::Interrupted:
            return {0, ReadEnd::TimedOut};
        case Arrived::Dead:
            return {0, ReadEnd::PortDead};
        }
    }
    return {0, ReadEnd::TimedOut};
}

} // namespace pelmar41
