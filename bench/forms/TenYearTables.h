// Report tables of a ten-year log: 120 months from 2015-01, every calendar day, 100,000 events
// spread evenly with a fixed mix of all the labels.
#pragma once

#include "upload/protocol/Calendar.h"
#include "upload/protocol/ReportTables.h"

#include <array>
#include <cstdio>
#include <string>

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
        const int year = kFirstYear + m / 12;
        const int month = m % 12 + 1;
        char monthLabel[16];
        std::snprintf(monthLabel, sizeof monthLabel, "%04d-%02d", year, month);
        LabelCounts& monthCounts = tables.monthlyCounts[monthLabel];
        DayCounts& dayTable = tables.monthDetail[monthLabel];
        for (const auto label : kEventLabels) {
            monthCounts[std::string(label)] = 0;
        }
        for (int day = 1; day <= DaysInMonth(year, month); ++day) {
            char dayLabel[16];
            std::snprintf(dayLabel, sizeof dayLabel, "%s-%02d", monthLabel, day);
            LabelCounts& dayCounts = dayTable[dayLabel];
            for (const auto label : kEventLabels) {
                dayCounts[std::string(label)] = 0;
            }
            const int today = perDay + (remainder-- > 0 ? 1 : 0);
            for (int e = 0; e < today; ++e, ++eventNumber) {
                // Pick a label by the weights, walking them with the event number.
                int pick = eventNumber % 100;
                std::size_t label = 0;
                while (pick >= kWeights[label]) {
                    pick -= kWeights[label];
                    ++label;
                }
                const std::string name(kEventLabels[label]);
                ++dayCounts[name];
                ++monthCounts[name];
                ++tables.recordCount;
                if (kEventCodes[label].exceptional) {
                    char time[16];
                    std::snprintf(time, sizeof time, "%02d:%02d:%02d", e / 60 % 24, e % 60, 0);
                    char key[48];
                    std::snprintf(key, sizeof key, "%s %s #%06d", dayLabel, time, eventNumber);
                    tables.exceptionalEvents[key] = {dayLabel, time, name, "0.023mg/L +23.5C"};
                }
            }
        }
    }
    return tables;
}

} // namespace pelmar41::bench
