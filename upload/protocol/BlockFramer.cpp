#include "upload/protocol/BlockFramer.h"

#include "upload/protocol/DeviceCharTable.h"
#include "upload/protocol/EventRecord.h"
#include "upload/protocol/LogLines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pelmar41 {
namespace {

// A header record's text holds no line end before its own CR LF after the serial number. A block
// that starts with the header kind and holds one earlier is some other block read out of step (an
// identification block sent again, say): it is no header and gives no serial number.
bool IsHeaderRecord(std::span<const std::uint8_t> block) {
    const auto text = block.subspan(1, kSerialNoPosition + kSerialNoLength - 1);
    return block.front() == kHeaderKind && std::none_of(text.begin(), text.end(), [](auto byte) {
               return byte == '\r' || byte == '\n';
           });
}

} // namespace

BlockFramer::BlockFramer(ILogSink& sink, DisplayUnits units, EventTally::Keep keep)
    : m_sink(sink), m_units(units), m_tally(keep) {
    m_line.reserve(128);
}

void BlockFramer::AppendIdentificationBlock(std::span<const std::uint8_t> block) {
    m_line.clear();
    AppendTranslated(block, m_line);
    AppendLine();
}

void BlockFramer::AppendLine() {
    const auto lineEnds = static_cast<std::int32_t>(std::count(m_line.begin(), m_line.end(), '\n'));
    m_sink.AppendText(m_line);
    m_lineEnds += lineEnds;
}

BlockResult BlockFramer::ReadNextBlock(IByteSource& source) {
    const std::size_t length = m_blockLength;
    const std::size_t kept = std::exchange(m_kept, 0);
    // Zero what this read is to fill: a short read leaves zeros behind what arrived. Bytes beyond
    // the block length keep what an earlier block left there.
    std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(kept),
              m_buffer.begin() + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
    const ReadResult read = source.ReadTimed(m_buffer.data() + kept, length - kept);

    BlockResult result;
    result.end = read.end;
    result.bytesReceived = std::min(read.count, length - kept);
    const std::size_t received = kept + result.bytesReceived;
    if (received == 0) {
        result.kind = BlockKind::Nothing; // a block of zeros
        return result;
    }
    if (IsHeaderRecord(m_buffer)) {
        HandleHeader(received);
        result.kind = BlockKind::Header;
    } else if (m_buffer[0] == kEventKind) {
        HandleEvent();
        result.kind = BlockKind::Event;
    } else {
        // Once records are 39 bytes long, a block that starts with no record kind has lost its
        // step with the device: an event record may start inside it.
        if (length == kEventRecordLength) {
            KeepFromNextEventRecord(1, received);
        }
        m_tally.AddDroppedBytes(m_lineEnds, static_cast<std::int32_t>(received - m_kept));
        result.kind = BlockKind::Dropped;
    }
    return result;
}

void BlockFramer::HandleHeader(std::size_t received) {
    const std::size_t length = m_blockLength;
    m_line.clear();
    AppendTranslated(std::span(m_buffer).first<kHeaderRecordLength>(), m_line);
    m_serialNo.assign(
        m_line.size() > kSerialNoPosition
            ? SerialNoOfField(std::string_view(m_line).substr(kSerialNoPosition, kSerialNoLength))
            : std::string_view());
    AppendLine();
    m_sink.SetSerialNo(m_serialNo);
    m_recordReceived = true;
    m_blockLength = kEventRecordLength;
    // A header read as a 39-byte block holds the start of the record after it.
    if (length == kEventRecordLength) {
        KeepFromNextEventRecord(kHeaderRecordLength, received);
    }
}

void BlockFramer::HandleEvent() {
    ApplyUnprintableRule(m_buffer);
    m_line.clear();
    const std::size_t body = RenderEventLine(m_buffer, m_units, m_line);
    // The line goes into the log first: when memory runs out, a record is in the log and counted,
    // or in neither.
    const std::int32_t lineNumber = m_lineEnds + 1;
    AppendLine();
    m_recordReceived = true;
    // The record is read from the line as shown, by the parser that reads the saved log when it is
    // opened again: the device's character set can make the shown record text differ from the
    // bytes sent, and the upload and the saved log must read the same records.
    std::string_view line = std::string_view(m_line).substr(0, body);
    // Without a temperature unit the line has no line end of its own; a record whose last bytes
    // are CR LF ends its line with them, and the line read back from the saved log holds neither.
    if (line.ends_with("\r\n")) {
        line.remove_suffix(2);
    }
    m_tally.AddEventLine(line, lineNumber);
}

void BlockFramer::KeepFromNextEventRecord(std::size_t from, std::size_t received) {
    const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(from);
    const auto end = m_buffer.begin() + static_cast<std::ptrdiff_t>(received);
    const auto next = std::find(begin, end, kEventKind);
    if (next == end) {
        return;
    }
    m_kept = static_cast<std::size_t>(end - next);
    std::memmove(m_buffer.data(), &*next, m_kept);
}

} // namespace pelmar41
