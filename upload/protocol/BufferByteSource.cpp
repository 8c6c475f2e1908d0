#include "upload/protocol/BufferByteSource.h"

#include <algorithm>
#include <cstring>

namespace pelmar41 {

void BufferByteSource::Append(std::span<const std::uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void BufferByteSource::Append(std::string_view bytes) {
    Append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void BufferByteSource::AppendPause() {
    m_pauses.push_back(m_bytes.size());
}

std::size_t BufferByteSource::RemainingBytes() const {
    return m_bytes.size() - m_position;
}

ReadResult BufferByteSource::ReadTimed(std::uint8_t* buf, std::size_t n) {
    ++m_readCount;
    // A pause exactly where the read starts is consumed by this read, which then times out
    // with nothing; a pause further on limits how far this read gets.
    std::size_t limit = m_bytes.size();
    bool pauseReached = false;
    if (m_nextPause < m_pauses.size()) {
        limit = m_pauses[m_nextPause];
    }
    std::size_t count = std::min(n, limit - m_position);
    if (m_maxBytesPerRead != 0) {
        count = std::min(count, m_maxBytesPerRead);
    }
    if (count > 0) {
        std::memcpy(buf, m_bytes.data() + m_position, count);
    }
    m_position += count;
    if (m_nextPause < m_pauses.size() && m_position == m_pauses[m_nextPause] && count < n) {
        ++m_nextPause;
        pauseReached = true;
    }
    if (count == n) {
        return {count, ReadEnd::Complete};
    }
    if (pauseReached || m_position < m_bytes.size()) {
        return {count, ReadEnd::TimedOut};
    }
    return {count, m_atEnd == AtEnd::PortDead ? ReadEnd::PortDead : ReadEnd::TimedOut};
}

} // namespace pelmar41
