#include "upload/protocol/LogTextReader.h"

#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/EventTally.h"

namespace pelmar41 {

LogTextContents ReadLogText(std::string_view text) {
    LogTextContents contents;
    EventTally tally;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        switch (line.front()) {
        case 'A': // the identification banner: a new upload begins
            tally = EventTally();
            break;
        case 'C':
            contents.serialNo.assign(line.size() > kSerialNoPosition
                                         ? line.substr(kSerialNoPosition, kSerialNoLength)
                                         : std::string_view());
            break;
        case 'Z':
            tally.AddEventLine(line);
            break;
        default:
            ++contents.unreadableLineCount;
            break;
        }
    }
    contents.tables = tally.TakeTables();
    return contents;
}

} // namespace pelmar41
