// The tables an upload fills and the reports read: counts per month and per day of each event
// (months and days as numbers; their texts are made where a cell or a line is written), the
// exceptional events in time order, and the log of every event line that the review reads.
#pragma once

#include "upload/protocol/CalendarMonth.h"
#include "upload/protocol/EventCodes.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// The event labels, in the order the reports build them (the order of kEventCodes): the
// exceptional events, then the passed tests.
inline constexpr std::array<std::string_view, kEventCount> kEventLabels = [] {
    std::array<std::string_view, kEventCount> labels{};
    for (std::size_t i = 0; i < kEventCount; ++i) {
        labels[i] = kEventCodes[i].label;
    }
    return labels;
}();

// One count per event, indexed by the event.
struct EventCounts {
    std::array<std::int32_t, kEventCount> byEvent{};

    std::int32_t& operator[](Event event) { return byEvent[IndexOf(event)]; }
    std::int32_t operator[](Event event) const { return byEvent[IndexOf(event)]; }
    EventCounts& operator+=(const EventCounts& other) {
        for (std::size_t i = 0; i < kEventCount; ++i) {
            byEvent[i] += other.byEvent[i];
        }
        return *this;
    }

    bool operator==(const EventCounts&) const = default;
};

// The count of the event in the table.
inline std::int32_t CountOf(const EventCounts& counts, Event event) {
    return counts[event];
}

// Month -> that month's counts; every month from the first to the last event.
using MonthlyCounts = std::map<CalendarMonth, EventCounts>;

// Day (days since 1970-01-01) -> that day's counts; every calendar day of the month.
using DayCounts = std::map<std::int32_t, EventCounts>;

// Month -> the month's days.
using MonthDetail = std::map<CalendarMonth, DayCounts>;

// The most characters a spreadsheet cell holds.
inline constexpr std::size_t kLongestCellText = 32767;

// One exceptional event as the report lists it.
struct EventRow {
    std::int32_t day = 0;    // days since 1970-01-01
    std::int32_t second = 0; // of the day
    Event event = Event::TestFail;
    std::string data; // reading and temperature as the log line shows them, e.g. "0.023mg/L +23.5C"

    bool operator==(const EventRow&) const = default;
};

// The exceptional events in time order; events of the same second in the order of the log. A
// deque: rows are added one by one to the end, and growing never moves the rows already there.
using ExceptionalEvents = std::deque<EventRow>;

// One event line of an upload, as the review reads it. Lines count from the upload's first line
// (its identification banner) as line 1.
struct LoggedEvent {
    static constexpr std::int32_t kNoDay = INT32_MIN;   // the date is no calendar date
    static constexpr std::int32_t kNoValue = INT32_MIN; // no number could be read

    // Flags.
    static constexpr std::uint8_t kCounted = 1;   // counted in the tables (known code, real date)
    static constexpr std::uint8_t kWholeLine = 2; // text holds the whole line, not only its data
    static constexpr std::uint8_t kReplacedBytes = 4; // the line shows bytes replaced by '?'

    std::int32_t line = 0;
    std::int32_t day = kNoDay;           // days since 1970-01-01
    std::int32_t second = -1;            // second of the day; -1 when the time is not a real one
    std::int32_t reading = kNoValue;     // the reading as shown, in thousandths of its unit
    std::int32_t temperature = kNoValue; // the temperature as shown, in hundredths of a degree
    std::uint32_t textOffset = 0;        // into EventLog::text
    std::uint16_t textLength = 0;
    std::int8_t label = -1; // index into kEventLabels; -1 for an unknown code
    std::uint8_t flags = 0;

    bool operator==(const LoggedEvent&) const = default;
};

// A line of the log text that is no banner, header or event line.
struct UnrecognisedLine {
    std::int32_t line = 0;
    std::string text; // its first characters

    bool operator==(const UnrecognisedLine&) const = default;
};

// Bytes the download dropped because they formed no record (it then looked for the next one).
struct DroppedBytes {
    std::int32_t afterLine = 0; // the last line written before them
    std::int32_t count = 0;

    bool operator==(const DroppedBytes&) const = default;
};

// Every counted event line in log order, with what the review needs of it: the time, the reading
// and the evidence of damage. Compact: a ten-year log of 100,000 events takes about 5 MB.
// Evidence of damage (event lines not counted, unrecognised lines, dropped bytes) is kept for the
// first kMostDamageKept of each kind; the rest is only counted, so that a log of nothing but
// damage takes no more memory than a few hundred lines of it.
struct EventLog {
    static constexpr std::size_t kMostDamageKept = 300;

    std::vector<LoggedEvent> events;
    std::string text; // the data part (reading and temperature) of each line; damaged lines whole
    std::vector<UnrecognisedLine> unrecognisedLines; // only a log read back from text has them
    std::vector<DroppedBytes> droppedBytes;          // only a live download sees them
    std::int32_t uncountedKept = 0; // of the events: lines not counted (at most kMostDamageKept)
    std::int32_t linesNotKept = 0;  // event lines not counted and unrecognised lines beyond those
    std::int32_t firstLineNotKept = 0;    // the first of them
    std::int32_t droppedNotKept = 0;      // blocks of dropped bytes beyond those kept
    std::int32_t firstDroppedNotKept = 0; // the line after which the first of them was dropped

    std::string_view TextOf(const LoggedEvent& event) const {
        return std::string_view(text).substr(event.textOffset, event.textLength);
    }

    bool operator==(const EventLog&) const = default;
};

// Everything one upload (or one opened log) hands to the view.
struct ReportTables {
    MonthlyCounts monthlyCounts;
    MonthDetail monthDetail;
    ExceptionalEvents exceptionalEvents;
    EventLog eventLog;
    std::int32_t recordCount = 0;    // event records seen
    std::int32_t uncountedCount = 0; // event records with an unknown code or an impossible date

    bool operator==(const ReportTables&) const = default;
};

} // namespace pelmar41
