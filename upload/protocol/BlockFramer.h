// The download: frames the blocks the interlock sends after its identification block, renders
// header and event records into the log text and tallies the event records. The caller (the
// upload session) drives it one block at a time and decides when the download ends.
#pragma once

#include "upload/protocol/ByteSource.h"
#include "upload/protocol/EventLine.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/LogSink.h"
#include "upload/protocol/RecordLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pelmar41 {

// True when a block read during the port scan is the interlock's identification block.
inline bool IsIdentificationBlock(std::span<const std::uint8_t> block) {
    return !block.empty() && block.front() == kIdentificationKind;
}

enum class BlockKind {
    Header,  // a header record: one line appended, serial number taken
    Event,   // an event record: one line appended and tallied
    Dropped, // bytes arrived but the block was no record; dropped without trace
    Nothing, // no byte arrived (nor was any kept from the block before)
};

struct BlockResult {
    BlockKind kind = BlockKind::Nothing;
    ReadEnd end = ReadEnd::TimedOut; // how the read ended
    std::size_t bytesReceived = 0;   // bytes this read delivered
};

class BlockFramer {
public:
    BlockFramer(ILogSink& sink, DisplayUnits units,
                EventTally::Keep keep = EventTally::Keep::Tables);

    // Shows the identification block found by the port scan (T(b) of each byte) in the log.
    void AppendIdentificationBlock(std::span<const std::uint8_t> block);

    // Reads one block (34 bytes until the first header record, 39 after) and handles it.
    BlockResult ReadNextBlock(IByteSource& source);

    std::size_t BlockLength() const { return m_blockLength; }
    bool RecordReceived() const { return m_recordReceived; }
    const std::string& SerialNo() const { return m_serialNo; }
    const EventTally& Tally() const { return m_tally; }

    // The report tables of the event records so far (the tally starts afresh).
    ReportTables TakeTables() { return m_tally.TakeTables(); }

private:
    void HandleHeader(std::size_t received);
    void HandleEvent();
    void KeepFromNextEventRecord(std::size_t from, std::size_t received);
    // Appends m_line to the log, counting its line ends.
    void AppendLine();

    ILogSink& m_sink;
    DisplayUnits m_units;
    std::array<std::uint8_t, kEventRecordLength> m_buffer{};
    std::size_t m_blockLength = kHeaderRecordLength;
    std::size_t m_kept = 0; // bytes at the start of m_buffer kept for the next block
    bool m_recordReceived = false;
    std::string m_serialNo;
    std::string m_line;          // reused for every line
    std::int32_t m_lineEnds = 0; // line ends written so far: the next line's number is one more
    EventTally m_tally;
};

} // namespace pelmar41
