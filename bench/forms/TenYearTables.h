// Report tables of a ten-year log: 120 months from 2015-01, every calendar day, 100,000 events
// spread evenly with a fixed mix of all the labels.
#pragma once

#include "upload/protocol/Calendar.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/ReportTables.h"

#include <array>

namespace pelmar41::bench {

inline ReportTables TenYearTables(int eventCount = 100000) {
    constexpr int kFirstYear = 2015;
    constexpr int kMonths = 120;
    // The mix: mostly passed tests, as a real log has.
    constexpr std::array<int, kEventCount> kWeights = {6, 3, 2, 2, 1, 1, 2, 1, 1, 70, 11};
    ReportTables tables;
    int days = 0;
    for (int m = 0; m < kMonths; ++m) {
        days += DaysInMonth(kFirstYear + m / 12, m % 12 + 1);
    }
    const int perDay = eventCount / days;
    int remainder = eventCount % days;
    int eventNumber = 0;
    for (int m = 0; m < kMonths; ++m) {
        const CalendarMonth month = CalendarMonth::Of(kFirstYear + m / 12, m % 12 + 1);
        EventCounts& monthCounts = tables.monthlyCounts[month];
        DayCounts& dayTable = tables.monthDetail[month];
        const std::int32_t firstDay = DaysFromCivil(month.Year(), month.Month(), 1);
        for (int day = 0; day < DaysInMonth(month.Year(), month.Month()); ++day) {
            EventCounts& dayCounts = dayTable[firstDay + day];
            const int today = perDay + (remainder-- > 0 ? 1 : 0);
            for (int e = 0; e < today; ++e, ++eventNumber) {
                // Pick an event by the weights, walking them with the event number.
                int pick = eventNumber % 100;
                std::size_t index = 0;
                while (pick >= kWeights[index]) {
                    pick -= kWeights[index];
                    ++index;
                }
                const Event event = kEventCodes[index].event;
                ++dayCounts[event];
                ++monthCounts[event];
                ++tables.recordCount;
                if (kEventCodes[index].exceptional) {
                    tables.exceptionalEvents.push_back({firstDay + day,
                                                        (e / 60 % 24) * 3600 + e % 60 * 60, event,
                                                        "0.023mg/L +23.5C"});
                }
            }
        }
    }
    SortByTime(tables.exceptionalEvents);
    return tables;
}

} // namespace pelmar41::bench
