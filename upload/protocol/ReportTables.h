// The tables an upload fills and the reports read: counts per month and per day under the
// eleven event labels, and the exceptional events in time order.
#pragma once

#include "upload/protocol/EventCodes.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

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

// Event label -> count. Every table the upload builds holds all eleven labels.
using LabelCounts = std::map<std::string, std::int32_t, std::less<>>;

// Month label "YYYY-MM" -> that month's counts; every month from the first to the last event.
using MonthlyCounts = std::map<std::string, LabelCounts, std::less<>>;

// Day label "YYYY-MM-DD" -> that day's counts; every calendar day of the month.
using DayCounts = std::map<std::string, LabelCounts, std::less<>>;

// Month label -> the month's days.
using MonthDetail = std::map<std::string, DayCounts, std::less<>>;

// One exceptional event as the report lists it.
struct EventRow {
    std::string date; // "YYYY-MM-DD"
    std::string time; // "hh:mm:ss"
    std::string type; // the event label
    std::string data; // reading and temperature as the log line shows them, e.g. "0.023mg/L +23.5C"

    bool operator==(const EventRow&) const = default;
};

// Key "YYYY-MM-DD hh:mm:ss #NNNNNN" (NNNNNN: the record's number within the upload) -> row.
using ExceptionalEvents = std::map<std::string, EventRow, std::less<>>;

// Everything one upload (or one opened log) hands to the view.
struct ReportTables {
    MonthlyCounts monthlyCounts;
    MonthDetail monthDetail;
    ExceptionalEvents exceptionalEvents;
    std::int32_t recordCount = 0;    // event records seen
    std::int32_t uncountedCount = 0; // event records with an unknown code or an impossible date

    bool operator==(const ReportTables&) const = default;
};

} // namespace pelmar41
