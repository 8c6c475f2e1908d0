// What the fuzzers check of any report tables, whatever bytes they came from.
#pragma once

#include "upload/protocol/DateText.h"
#include "upload/protocol/ReportTables.h"

#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace pelmar41::fuzz {

// A failed check names its place before the fuzzer reports the crash.
inline void Check(bool condition, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "check failed at %s:%d\n", file, line);
        std::abort();
    }
}

inline std::int32_t Sum(const EventCounts& counts) {
    return std::accumulate(counts.byEvent.begin(), counts.byEvent.end(), std::int32_t{0});
}

// Counts add up: days to months, months to records, exceptional events to rows; rows in time
// order, each in a month of the tables.
inline void CheckTables(const ReportTables& tables) {
    Check(tables.uncountedCount >= 0 && tables.uncountedCount <= tables.recordCount);
    Check(tables.monthlyCounts.size() == tables.monthDetail.size());
    std::int32_t counted = 0;
    std::int32_t exceptional = 0;
    for (const auto& [month, counts] : tables.monthlyCounts) {
        const DayCounts& days = tables.monthDetail.at(month);
        Check(days.size() >= 28 && days.size() <= 31);
        std::int32_t dayTotal = 0;
        for (const auto& [day, dayCounts] : days) {
            Check(MonthOfDay(day) == month);
            dayTotal += Sum(dayCounts);
        }
        Check(dayTotal == Sum(counts));
        counted += Sum(counts);
        for (const EventCode& event : kEventCodes) {
            exceptional += event.exceptional ? CountOf(counts, event.event) : 0;
        }
    }
    Check(counted == tables.recordCount - tables.uncountedCount);
    Check(exceptional == static_cast<std::int32_t>(tables.exceptionalEvents.size()));
    for (std::size_t i = 0; i < tables.exceptionalEvents.size(); ++i) {
        const EventRow& row = tables.exceptionalEvents[i];
        Check(EventInfo(row.event).exceptional);
        Check(tables.monthlyCounts.contains(MonthOfDay(row.day)));
        Check(row.second >= 0 && row.second < 86400);
        if (i > 0) {
            const EventRow& before = tables.exceptionalEvents[i - 1];
            Check(before.day < row.day || (before.day == row.day && before.second <= row.second));
        }
    }
}

} // namespace pelmar41::fuzz
