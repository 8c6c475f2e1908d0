// Adds the records of a log to the event log the review reads: each event's time, reading and
// temperature from its record, with the evidence of damage kept.
#pragma once

#include "upload/protocol/Calendar.h"
#include "upload/protocol/EventRecord.h"
#include "upload/protocol/ReportTables.h"

#include <cstdint>
#include <string_view>

namespace pelmar41 {

// Appends one event record under its line (record.line), with the line as the log shows it
// (record text and data, no line end). counted: whether the tables counted it. The reading and the
// temperature are values only where the record (ParseEventLine) holds them as values.
void AddEventToLog(EventLog& log, const EventRecord& record, std::string_view line, bool counted);

// The reading and temperature as the event's line shows them (its text after the record text).
std::string_view ShownData(const EventLog& log, const LoggedEvent& event);
// The same of an event and its text in the event log (EventLog::TextOf).
std::string_view ShownData(const LoggedEvent& event, std::string_view text);

// Keeps a line that is no banner, header or event line (its first characters).
void AddUnrecognisedLineToLog(EventLog& log, std::string_view line, std::int32_t lineNumber);

// Keeps the evidence of bytes the download dropped after the given line.
void AddDroppedBytesToLog(EventLog& log, std::int32_t afterLine, std::int32_t count);

// Past EventLog::kMostDamageKept of a kind, the three only count what they are given.

} // namespace pelmar41
