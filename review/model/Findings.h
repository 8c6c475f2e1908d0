// Integrity findings of an event log: facts about the records that bear on whether the log can be
// trusted (the clock set back, a record twice, long gaps, damaged records, dates the device's
// clock cannot hold), each with the line it concerns and its evidence. Never a verdict.
#pragma once

#include "upload/protocol/ReportTables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41::review {

enum class FindingKind : std::uint8_t {
    ClockSetBack,
    Duplicate,
    Gap,
    Damaged,
    OutOfRange,
};

// "Clock set back", "Duplicate record", "Gap", "Damaged record", "Date out of range".
std::string_view FindingKindName(FindingKind kind);

struct Finding {
    FindingKind kind = FindingKind::Damaged;
    std::int32_t line = 0; // line of the log text (as the main window shows it)
    std::string evidence;
    // The records it stands for: 1, or how many more of its kind were counted, not listed.
    std::int64_t count = 1;

    bool operator==(const Finding&) const = default;
};

struct FindingRules {
    std::int32_t gapDays = 3; // a stretch longer than this without any record is a gap
    // Dates after this day (days since 1970-01-01) cannot have been recorded yet.
    std::int32_t lastPlausibleDay = INT32_MAX;
    std::int32_t lineOffset = 0; // added to the event log's line numbers
    // Only the findings on these lines of the log text (offset added) are made and counted: a
    // period's findings are never crowded out by those before it.
    std::int32_t firstLine = INT32_MIN;
    std::int32_t lastLine = INT32_MAX;
};

// The device's clock counts these years.
inline constexpr int kFirstDeviceYear = 2000;
inline constexpr int kLastDeviceYear = 2099;

// The findings in the order of their lines.
std::vector<Finding> FindFindings(const EventLog& log, const FindingRules& rules);

// Findings of one kind that follow each other (a log running into 2039 has one per record).
struct FindingGroup {
    FindingKind kind = FindingKind::Damaged;
    std::int32_t firstLine = 0;
    std::int32_t lastLine = 0;
    std::size_t count = 0;
    std::string evidence; // of the first

    bool operator==(const FindingGroup&) const = default;
};

// Consecutive findings of the same kind as one group each, in the findings' order.
std::vector<FindingGroup> GroupFindings(const std::vector<Finding>& findings);

// "line 12: Gap: ..." for one finding; "lines 120 to 4,500: Date out of range (4,381 records),
// the first: ..." for more.
std::string FindingGroupText(const FindingGroup& group);

// "line 12: Clock set back: ..." one a line; "no findings" when there are none.
std::string FindingsText(const std::vector<Finding>& findings);

} // namespace pelmar41::review
