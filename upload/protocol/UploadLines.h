// The records of a log text's last upload as a reader chooses to keep them: the walk ParseLogText
// makes over the lines, with what is kept of each event line left to the reader.
#pragma once

#include "upload/protocol/LogLines.h"
#include "upload/protocol/RecordLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// The walk of ParseLogText for a reader that keeps less of each record than it does:
// keep(line, lineNumber, lineOffset) makes what is kept of each event line (its line end taken
// off) that is long enough to hold a record.
template <typename Kept> struct UploadLines {
    std::string serialNo;
    std::vector<Kept> records;
    std::int32_t uploadFirstLine = 1;
    std::int32_t unreadableLineCount = 0;
};

template <typename Kept, typename Keep>
UploadLines<Kept> ReadUploadLines(std::string_view text, Keep&& keep) {
    UploadLines<Kept> log;
    // As many records as lines that start with the event kind at most: reserved at once, so that
    // a large log does not hold its records twice while they grow.
    std::size_t eventLines = 0;
    for (std::size_t start = 0; start < text.size();) {
        eventLines += static_cast<std::uint8_t>(text[start]) == kInterlockLayout.eventKind ? 1 : 0;
        const std::size_t lineEnd = text.find('\n', start);
        start = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    }
    log.records.reserve(eventLines);
    ForEachLogLine(text,
                   [&](std::string_view line, std::int32_t lineNumber, std::size_t lineOffset) {
                       while (!line.empty() && line.back() == '\r') {
                           line.remove_suffix(1);
                       }
                       if (line.empty()) {
                           return;
                       }
                       const auto kind = static_cast<std::uint8_t>(line.front());
                       if (kind == kInterlockLayout.identificationKind) { // a new upload begins
                           log.records.clear();
                           log.uploadFirstLine = lineNumber;
                           log.unreadableLineCount = 0;
                       } else if (kind == kInterlockLayout.headerKind) {
                           log.serialNo.assign(HeaderSerialNo(line));
                       } else if (kind == kInterlockLayout.eventKind &&
                                  line.size() >= kInterlockLayout.textLength) {
                           log.records.push_back(keep(line, lineNumber, lineOffset));
                       } else {
                           ++log.unreadableLineCount;
                       }
                   });
    return log;
}

} // namespace pelmar41
