// Reads ahead into the program's own buffer while the download waits after the identification
// block. When a line hangs up, the system throws away what no one has read: a device that sends
// its log at once and hangs up within that wait would lose it all. Later reads take the buffer
// first, then the line.
#pragma once

#include "upload/link/SessionClock.h"
#include "upload/protocol/ByteSource.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace pelmar41 {

class PrefetchSource final : public IByteSource {
public:
    // Far more than the line delivers in the wait (115200 baud: about 11.5 kB a second).
    static constexpr std::size_t kCapacity = 64 * 1024;

    explicit PrefetchSource(IByteSource& line) : m_line(line) {}

    // Keeps what the line delivers until the deadline (on the clock), the buffer is full, the line
    // is dead, a read brings nothing, or stopped() holds; the caller waits out the rest itself.
    void Fill(IClock& clock, IClock::TimePoint deadline, const std::function<bool()>& stopped);

    ReadResult ReadTimed(std::uint8_t* buf, std::size_t n) override;

    std::size_t Buffered() const { return m_bytes.size() - m_position; }
    bool LineDead() const { return m_dead; }

private:
    IByteSource& m_line;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0; // the next byte to hand out
    bool m_dead = false;
};

} // namespace pelmar41
