// Adds the lines of a log to the event log the review reads: each event line parsed once into
// its time, reading and temperature, with the evidence of damage kept.
#pragma once

#include "upload/protocol/ReportTables.h"

#include <cstdint>
#include <string_view>

namespace pelmar41 {

// Days from 1970-01-01 to the given calendar date (proleptic Gregorian; negative before 1970).
std::int32_t DaysFromCivil(int year, int month, int day);

// Appends one rendered event line (record text and data, no line end). label: the index into
// kEventLabels or -1; counted: whether the tables counted it.
void AddEventToLog(EventLog& log, std::string_view line, std::int32_t lineNumber, int label,
                   bool counted);

// Keeps a line that is no banner, header or event line (its first characters).
void AddUnrecognisedLineToLog(EventLog& log, std::string_view line, std::int32_t lineNumber);

// Keeps the evidence of bytes the download dropped after the given line.
void AddDroppedBytesToLog(EventLog& log, std::int32_t afterLine, std::int32_t count);

// Past EventLog::kMostDamageKept of a kind, the three only count what they are given.

} // namespace pelmar41
