// What the fuzzers check of any report tables, whatever bytes they came from.
#pragma once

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

inline std::int32_t Sum(const LabelCounts& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::int32_t{0},
                           [](std::int32_t sum, const auto& entry) { return sum + entry.second; });
}

// Counts add up: days to months, months to records, exceptional labels to rows.
inline void CheckTables(const ReportTables& tables) {
    Check(tables.uncountedCount >= 0 && tables.uncountedCount <= tables.recordCount);
    Check(tables.monthlyCounts.size() == tables.monthDetail.size());
    std::int32_t counted = 0;
    std::int32_t exceptional = 0;
    for (const auto& [month, counts] : tables.monthlyCounts) {
        Check(counts.size() == kEventLabels.size());
        const DayCounts& days = tables.monthDetail.at(month);
        Check(days.size() >= 28 && days.size() <= 31);
        std::int32_t dayTotal = 0;
        for (const auto& [day, dayCounts] : days) {
            Check(dayCounts.size() == kEventLabels.size());
            Check(day.compare(0, month.size(), month) == 0);
            dayTotal += Sum(dayCounts);
        }
        Check(dayTotal == Sum(counts));
        counted += Sum(counts);
        for (const EventCode& event : kEventCodes) {
            const auto found = counts.find(event.label);
            Check(found != counts.end());
            exceptional += event.exceptional ? found->second : 0;
        }
    }
    Check(counted == tables.recordCount - tables.uncountedCount);
    Check(exceptional == static_cast<std::int32_t>(tables.exceptionalEvents.size()));
}

} // namespace pelmar41::fuzz
