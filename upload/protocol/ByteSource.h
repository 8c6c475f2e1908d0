// Where the download reads its bytes from: the serial port, a pseudo-terminal, a buffer in a test
// or the fuzzer's input. The protocol code only ever sees this interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pelmar41 {

// How a timed read ended.
enum class ReadEnd {
    Complete, // all n bytes arrived
    TimedOut, // the line fell silent (100 ms after the last byte, or n + 500 ms in all)
    PortDead, // the port reported an error or a hang-up; no later read will deliver anything
};

struct ReadResult {
    std::size_t count = 0; // bytes stored at the start of the buffer
    ReadEnd end = ReadEnd::Complete;
};

class IByteSource {
public:
    virtual ~IByteSource() = default;

    // Reads up to n bytes into buf. Returns when n bytes have arrived, 100 ms after the last byte
    // received, or n + 500 ms after the call at the latest, with whatever has arrived; at once
    // (PortDead) when the port is gone.
    virtual ReadResult ReadTimed(std::uint8_t* buf, std::size_t n) = 0;

    // Reads what has arrived, up to n bytes, without waiting for more: returns as soon as any byte
    // is there, after `wait` with nothing, or at once (PortDead) when the port is gone. A source
    // whose reads never wait (bytes in memory) may keep this default.
    virtual ReadResult ReadAvailable(std::uint8_t* buf, std::size_t n,
                                     std::chrono::milliseconds /*wait*/) {
        return ReadTimed(buf, n);
    }
};

} // namespace pelmar41
