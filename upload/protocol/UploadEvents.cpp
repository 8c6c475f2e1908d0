/*
 * Reads a log text in two passes. LogTextOutline notes the line of the last banner and the serial
 * number of the last header. UploadEventStream::Read then parses each later event line into a
 * scratch log, which Line hands out and clears.
 */
#include "upload/protocol/UploadEvents.h"

#include "upload/protocol/EventLogBuilder.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/LogLines.h"

namespace pelmar41 {

void LogTextOutline::Line(std::string_view line, std::int32_t lineNumber) {
    const LogLineKind kind = KindOfLine(line);
    if (kind == LogLineKind::Banner) {
        // Each banner overwrites the one before it, so the line of the last upload remains.
        m_uploadFirstLine = lineNumber;
    } else if (kind == LogLineKind::Header) {
        m_serialNo.assign(HeaderSerialNo(line));
    }
}

bool UploadEventStream::Read(std::string_view line, std::int32_t lineNumber) {
    if (lineNumber < m_uploadFirstLine) {
        return false; // an earlier upload's
    }
    const std::int32_t uploadLine = lineNumber - m_uploadFirstLine + 1;
    const LogLineKind kind = KindOfLine(line);
    if (kind == LogLineKind::Banner || kind == LogLineKind::Header) {
        return false;
    }
    if (kind != LogLineKind::Event) {
        AddUnrecognisedLineToLog(m_scratch, line, uploadLine);
        return false;
    }
    EventRecord record = ParseEventLine(line);
    record.line = uploadLine;
    const bool counted = CountedInTables(record);
    ++m_recordCount;
    if (!counted) {
        ++m_uncountedCount;
    }
    AddEventToLog(m_scratch, record, line, counted);
    // True only when AddEventToLog left an event in the scratch log.
    return !m_scratch.events.empty();
}

} // namespace pelmar41
