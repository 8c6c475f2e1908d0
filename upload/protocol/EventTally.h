// Counts the event records of one upload (or one saved log) into the report tables.
#pragma once

#include "upload/protocol/EventRecord.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ReportTables.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace pelmar41 {

// Where the Data field (reading and temperature as shown) starts in an event line.
inline constexpr std::size_t kEventDataPosition = kInterlockLayout.textLength;

// The Exceptional report's row of a counted record (a known event at a valid moment) and its line
// as shown; the Data field's text only withText.
EventRow ExceptionalRowOf(const EventRecord& record, std::string_view line, bool withText = true);

// The label of a two-letter event code ("PT" -> "Pass test"), or nothing for an unknown code.
std::optional<std::string_view> EventLabelForCode(std::string_view code);

// Puts exceptional rows added in log order into time order, rows of the same second keeping their
// order (a device whose clock was set back logs out of time order).
void SortByTime(ExceptionalEvents& rows);

class EventTally {
public:
    enum class Keep {
        Tables,     // the report tables
        Reports,    // the tables the report forms read: no event log (that is the review's)
        Review,     // the tables the review reads: no exceptional rows (those are the reports')
        CountsOnly, // the record counts alone: no per-day counts, no exceptional rows, no event log
        ReportCounts, // the counts the report forms read: no exceptional rows, no event log (a
                      // reader that makes those rows again from the file as they are written)
    };

    explicit EventTally(Keep keep = Keep::Tables) : m_keep(keep) {}

    // One event record of the upload, and its line as the log shows it, without its line end:
    // the 24 record characters ("Z2025-03-14 08:15:02 PT "), then the reading and temperature as
    // shown. Every record counts in recordCount and gets the next record number; a record whose
    // code is unknown or whose date or time is not a real one counts in uncountedCount and
    // nowhere else. Every counted record also goes to the event log under its line (record.line:
    // its line in the upload's text, the banner being line 1); of the others, the first
    // EventLog::kMostDamageKept. The line's bytes are read as Latin-1
    // characters: the Data field of an exceptional row is their UTF-8 text.
    void AddEvent(const EventRecord& record, std::string_view line);

    // An event line, shown or saved (without its line end): read as the tally needs it, then
    // added as AddEvent does. lineNumber: its line in the upload's text.
    void AddEventLine(std::string_view line, std::int32_t lineNumber = 0);

    // An event line read as this tally needs it: whole (ParseEventLine) when the event log with
    // its readings is kept (Tables, Review), else its record text alone (ParseRecordText).
    [[nodiscard]] EventRecord ReadEventLine(std::string_view line) const;

    // The evidence the event log keeps besides the event lines: a line that is no banner, header
    // or event line, and bytes the download dropped after the given line.
    void AddUnrecognisedLine(std::string_view line, std::int32_t lineNumber);
    void AddDroppedBytes(std::int32_t afterLine, std::int32_t count);

    // The tables: every month from the first counted event to the last, every day of those
    // months; the exceptional events in time order (those of one second in the order of the log).
    ReportTables Tables() const;

    // The same tables, the exceptional rows moved out rather than copied; the tally starts afresh.
    ReportTables TakeTables();

    // Calendar months from the first counted event's to the last's, both included; 0 before any.
    // The tables hold that many months, with every day of each.
    std::int32_t MonthSpan() const;

    std::int32_t RecordCount() const { return m_recordCount; }
    std::int32_t UncountedCount() const { return m_uncountedCount; }

private:
    void FillCounts(ReportTables& tables) const;
    bool KeepsLog() const { return m_keep == Keep::Tables || m_keep == Keep::Review; }

    // The last day counted (records come in time order). A copy starts with an empty cache, as
    // the pointer belongs to the original's map.
    struct DayCache {
        std::int32_t day = -1;
        EventCounts* counts = nullptr;

        DayCache() = default;
        DayCache(const DayCache&) {}
        DayCache& operator=(const DayCache&) {
            day = -1;
            counts = nullptr;
            return *this;
        }
    };

    std::map<std::int32_t, EventCounts> m_days; // day (days since 1970-01-01) -> counts
    DayCache m_cache;
    ExceptionalEvents m_exceptional;
    EventLog m_log;
    std::int32_t m_recordCount = 0;
    std::int32_t m_uncountedCount = 0;
    Keep m_keep = Keep::Tables;
};

} // namespace pelmar41
