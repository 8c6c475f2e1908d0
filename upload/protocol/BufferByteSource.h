// A byte source over bytes held in memory, for tests, the fuzzer and the benchmarks. It plays the
// timed-read contract: reads stop at a scripted pause (a time-out, possibly with nothing read),
// and at the end of the bytes the line either stays silent or the port is dead.
#pragma once

#include "upload/protocol/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pelmar41 {

class BufferByteSource final : public IByteSource {
public:
    enum class AtEnd {
        Silent,   // every read after the last byte times out with nothing
        PortDead, // the read that reaches the end reports a dead port, and so does every later one
    };

    explicit BufferByteSource(AtEnd atEnd = AtEnd::PortDead) : m_atEnd(atEnd) {}

    // Bytes the line delivers, in order.
    void Append(std::span<const std::uint8_t> bytes);
    void Append(std::string_view bytes);

    // The line falls silent here: the read that reaches this point returns what it has so far
    // (a short read, or nothing) with TimedOut.
    void AppendPause();

    // Every read delivers at most this many bytes and then times out (0: no limit).
    void SetMaxBytesPerRead(std::size_t maxBytes) { m_maxBytesPerRead = maxBytes; }

    ReadResult ReadTimed(std::uint8_t* buf, std::size_t n) override;

    std::size_t RemainingBytes() const;
    std::size_t ReadCount() const { return m_readCount; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::size_t> m_pauses; // offsets into m_bytes, ascending
    std::size_t m_position = 0;
    std::size_t m_nextPause = 0; // index into m_pauses
    std::size_t m_maxBytesPerRead = 0;
    std::size_t m_readCount = 0;
    AtEnd m_atEnd;
};

} // namespace pelmar41
