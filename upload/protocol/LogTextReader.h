// Reads a saved log text (the file the program writes, or an archive of one upload) back into the
// serial number and the report tables, as the upload built them.
#pragma once

#include "upload/protocol/EventTally.h"
#include "upload/protocol/ReportTables.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmar41 {

struct LogTextContents {
    std::string serialNo;                 // from the last header line ("" when there is none)
    ReportTables tables;                  // from the event lines of the last upload in the text
    std::int32_t unreadableLineCount = 0; // lines that are no banner, header or event line
    // The line of the text on which the last upload begins (its banner); the event log counts
    // its lines from there, that line being 1.
    std::int32_t uploadFirstLine = 1;
    // Lines that would be event lines but whose Data field is longer than a spreadsheet cell
    // holds (kLongestCellText): left out of the tables, as no device writes them.
    std::int32_t overlongLineCount = 0;
};

// Lines end in CR LF (a lone LF is accepted too). An identification banner line ('A') starts a new
// upload: the tables are those of the event lines ('Z') after the last banner, numbered from 1 as
// the upload numbered them. Header lines ('C') give the serial number (characters 17..31). Every
// byte is a Latin-1 character (the upload writes ASCII only). keep: what of the tables is built
// (a report needs no event log).
LogTextContents ReadLogText(std::string_view text,
                            EventTally::Keep keep = EventTally::Keep::Tables);

// The same, a line at a time (lines as ForEachLogLine or LogLineSplitter give them), so that a
// log read in pieces is never held whole.
class LogTextReader {
public:
    explicit LogTextReader(EventTally::Keep keep = EventTally::Keep::Tables)
        : m_keep(keep), m_tally(keep) {}
    void Line(std::string_view line, std::int32_t lineNumber);
    // Whether a line was an identification banner (an upload began in the text).
    bool BannerSeen() const { return m_bannerSeen; }
    // The contents read; the reader starts afresh.
    LogTextContents Finish();

private:
    EventTally::Keep m_keep;
    EventTally m_tally;
    LogTextContents m_contents;
    bool m_bannerSeen = false;
};

} // namespace pelmar41
