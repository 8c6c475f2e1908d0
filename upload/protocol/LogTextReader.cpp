#include "upload/protocol/LogTextReader.h"

#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/RecordLayout.h"

namespace pelmar41 {

LogTextContents ReadLogText(std::string_view text) {
    LogTextContents contents;
    EventTally tally;
    std::int32_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::int32_t uploadLine = lineNumber - contents.uploadFirstLine + 1;
        const std::size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        // Each line starts with the kind of the block it shows.
        const auto kind = static_cast<std::uint8_t>(line.front());
        if (kind == kInterlockLayout.identificationKind) { // a new upload begins
            tally = EventTally();
            contents.uploadFirstLine = lineNumber;
            contents.overlongLineCount = 0;
        } else if (kind == kInterlockLayout.headerKind) {
            const Field serialNo = kInterlockLayout.serialNo;
            contents.serialNo.assign(line.size() > serialNo.position
                                         ? line.substr(serialNo.position, serialNo.length)
                                         : std::string_view());
        } else if (kind == kInterlockLayout.eventKind) {
            if (line.size() > kEventDataPosition + kLongestCellText) {
                ++contents.overlongLineCount; // no event line: kept as evidence only
                tally.AddUnrecognisedLine(line, uploadLine);
            } else {
                EventRecord record = ParseRecordText(line);
                record.line = uploadLine;
                tally.AddEvent(record, line);
            }
        } else {
            ++contents.unreadableLineCount;
            tally.AddUnrecognisedLine(line, uploadLine);
        }
    }
    contents.tables = tally.TakeTables();
    return contents;
}

} // namespace pelmar41
