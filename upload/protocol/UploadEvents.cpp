#include "upload/protocol/UploadEvents.h"

#include "upload/protocol/EventLogBuilder.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/LogLines.h"
#include "upload/protocol/RecordLayout.h"

namespace pelmar41 {

void LogTextOutline::Line(std::string_view line, std::int32_t lineNumber) {
    const auto kind = static_cast<std::uint8_t>(line.front());
    if (kind == kInterlockLayout.identificationKind) {
        m_uploadFirstLine = lineNumber;
    } else if (kind == kInterlockLayout.headerKind) {
        m_serialNo.assign(HeaderSerialNo(line));
    }
}

bool UploadEventStream::Read(std::string_view line, std::int32_t lineNumber) {
    if (lineNumber < m_uploadFirstLine) {
        return false; // an earlier upload's
    }
    const std::int32_t uploadLine = lineNumber - m_uploadFirstLine + 1;
    const auto kind = static_cast<std::uint8_t>(line.front());
    if (kind == kInterlockLayout.identificationKind || kind == kInterlockLayout.headerKind) {
        return false;
    }
    if (kind != kInterlockLayout.eventKind || line.size() > kEventDataPosition + kLongestCellText) {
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
    return !m_scratch.events.empty();
}

} // namespace pelmar41
