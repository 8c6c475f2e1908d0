#include "upload/protocol/LogTextReader.h"

#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/LogLines.h"
#include "upload/protocol/RecordLayout.h"

namespace pelmar41 {

LogTextContents ReadLogText(std::string_view text) {
    LogTextContents contents;
    EventTally tally;
    ForEachLogLine(text, [&](std::string_view line, std::int32_t lineNumber, std::size_t) {
        const std::int32_t uploadLine = lineNumber - contents.uploadFirstLine + 1;
        // Each line starts with the kind of the block it shows.
        const auto kind = static_cast<std::uint8_t>(line.front());
        if (kind == kInterlockLayout.identificationKind) { // a new upload begins
            tally = EventTally();
            contents.uploadFirstLine = lineNumber;
            contents.overlongLineCount = 0;
        } else if (kind == kInterlockLayout.headerKind) {
            contents.serialNo.assign(HeaderSerialNo(line));
        } else if (kind == kInterlockLayout.eventKind) {
            if (line.size() > kEventDataPosition + kLongestCellText) {
                ++contents.overlongLineCount; // no event line: kept as evidence only
                tally.AddUnrecognisedLine(line, uploadLine);
            } else {
                tally.AddEventLine(line, uploadLine);
            }
        } else {
            ++contents.unreadableLineCount;
            tally.AddUnrecognisedLine(line, uploadLine);
        }
    });
    contents.tables = tally.TakeTables();
    return contents;
}

} // namespace pelmar41
