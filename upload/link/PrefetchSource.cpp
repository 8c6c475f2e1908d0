/*
 * Buffers line bytes while the download waits, for the reads that follow. Fill first drops what
 * ReadTimed has already handed out, then reads from the line into the tail of m_bytes. ReadTimed
 * serves the buffer from m_position and asks the line only for the shortfall, unless Fill saw the
 * line die.
 */
#include "upload/link/PrefetchSource.h"

#include <algorithm>
#include <cstring>

namespace pelmar41 {

void PrefetchSource::Fill(IClock& clock, IClock::TimePoint deadline,
                          const std::function<bool()>& stopped) {
    // What was handed out goes first: the buffer holds at most a record's rest between fills.
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position));
    m_position = 0;
    while (!m_dead && m_bytes.size() < kCapacity && !stopped()) {
        const auto now = clock.Now();
        if (now >= deadline) {
            return;
        }
        const std::size_t start = m_bytes.size();
        // Grown to capacity to give ReadAvailable room, then shrunk to what it actually delivered.
        m_bytes.resize(kCapacity);
        const ReadResult read =
            m_line.ReadAvailable(m_bytes.data() + start, kCapacity - start,
                                 std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        m_bytes.resize(start + read.count);
        m_dead = read.end == ReadEnd::PortDead;
        if (read.count == 0) {
            return; // the wait ran out (or was interrupted) with nothing more
        }
    }
}

ReadResult PrefetchSource::ReadTimed(std::uint8_t* buf, std::size_t n) {
    const std::size_t taken = std::min(n, Buffered());
    if (taken > 0) {
        std::memcpy(buf, m_bytes.data() + m_position, taken);
        m_position += taken;
    }
    // A fully drained buffer frees its memory rather than keeping 64 kB.
    if (m_position == m_bytes.size() && !m_bytes.empty()) {
        m_bytes = std::vector<std::uint8_t>();
        m_position = 0;
    }
    if (taken == n) {
        return {n, ReadEnd::Complete};
    }
    // Once the line is dead it is not read again; the caller gets what the buffer held.
    if (m_dead) {
        return {taken, ReadEnd::PortDead};
    }
    ReadResult rest = m_line.ReadTimed(buf + taken, n - taken);
    rest.count += taken;
    return rest;
}

} // namespace pelmar41
