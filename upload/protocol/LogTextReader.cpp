/*
 * Sorts each log line by its first byte. A banner starts a fresh tally and numbering, a header
 * sets the serial number, an event line goes to the tally and anything else is kept as evidence.
 * Finish hands over what was read and resets the reader, and ReadLogText drives it over a whole
 * text.
 */
#include "upload/protocol/LogTextReader.h"

#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/LogLines.h"

namespace pelmar41 {

void LogTextReader::Line(std::string_view line, std::int32_t lineNumber) {
    LogTextContents& contents = m_contents;
    const std::int32_t uploadLine = lineNumber - contents.uploadFirstLine + 1;
    switch (KindOfLine(line)) {
    case LogLineKind::Banner: // a new upload begins
        // Everything tallied from an earlier upload is dropped. unreadableLineCount and serialNo
        // are not reset, so they cover the whole text.
        m_tally = EventTally(m_keep);
        contents.uploadFirstLine = lineNumber;
        contents.overlongLineCount = 0;
        m_bannerSeen = true;
        break;
    case LogLineKind::Header:
        contents.serialNo.assign(HeaderSerialNo(line));
        break;
    case LogLineKind::Event:
        m_tally.AddEventLine(line, uploadLine);
        break;
    case LogLineKind::OverlongEvent:
        ++contents.overlongLineCount; // no event line: kept as evidence only
        m_tally.AddUnrecognisedLine(line, uploadLine);
        break;
    case LogLineKind::Other:
        ++contents.unreadableLineCount;
        m_tally.AddUnrecognisedLine(line, uploadLine);
        break;
    }
}

LogTextContents LogTextReader::Finish() {
    // Moving out then reassigning leaves m_contents usable, and TakeTables restarts the tally, so
    // the reader can read another text.
    LogTextContents contents = std::move(m_contents);
    contents.tables = m_tally.TakeTables();
    m_contents = LogTextContents();
    m_bannerSeen = false;
    return contents;
}

LogTextContents ReadLogText(std::string_view text, EventTally::Keep keep) {
    LogTextReader reader(keep);
    ForEachLogLine(text, [&reader](std::string_view line, std::int32_t lineNumber, std::size_t) {
        reader.Line(line, lineNumber);
    });
    return reader.Finish();
}

} // namespace pelmar41
