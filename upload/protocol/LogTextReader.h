// Reads a saved log text (the file the program writes, or an archive of one upload) back into the
// serial number and the report tables, as the upload built them.
#pragma once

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
// byte is a Latin-1 character (the upload writes ASCII only).
LogTextContents ReadLogText(std::string_view text);

} // namespace pelmar41
