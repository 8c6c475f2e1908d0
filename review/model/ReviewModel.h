// The log at a glance, built from the tables of an upload (or an opened log): the months with
// their non-compliant events and tests, the readings over time, the failed tests by weekday and
// hour, the counts by type and the integrity findings. Plain C++; the window, the charts and
// `pelmar41 review` all read it.
#pragma once

#include "review/model/Findings.h"
#include "review/model/ReviewLabels.h"
#include "upload/protocol/ReportTables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmar41::review {

struct ReviewSettings {
    std::int32_t gapDays = 3;
    std::int32_t lastPlausibleDay = INT32_MAX; // days since 1970-01-01
    std::int32_t lineOffset = 0; // the line of the log text before the upload's first line
    // The lines of the log text whose findings are made (a visit's period); every line else.
    std::int32_t firstFindingLine = INT32_MIN;
    std::int32_t lastFindingLine = INT32_MAX;
};

struct MonthRow {
    std::string month;                                            // "YYYY-MM"
    std::array<std::int32_t, kMonthSeries.size()> nonCompliant{}; // in kMonthSeries order
    std::int32_t tests = 0;                                       // tests and retests given
};

struct ReadingPoint {
    std::int64_t time = 0;    // seconds since 1970-01-01 (the device's local time)
    std::int32_t reading = 0; // thousandths of the reading unit
    std::uint32_t event = 0;  // index into the event log
    bool failed = false;
};

struct ReviewModel {
    std::shared_ptr<const ReportTables> tables; // kept alive: the event log is read in place
    std::int32_t lineOffset = 0;

    std::vector<MonthRow> months;                           // every month of the tables
    std::array<std::int32_t, kEventLabels.size()> totals{}; // counted events by label
    std::vector<ReadingPoint> readings;                     // in log order
    std::string readingUnit;                                // as the log shows it, e.g. "mg/L"
    std::array<std::array<std::int32_t, 24>, 7> failedByWeekdayHour{}; // Monday first
    std::vector<Finding> findings;

    const EventLog& Log() const { return tables->eventLog; }
    bool HasMonths() const { return !months.empty(); }
    // The first and last counted day (days since 1970-01-01); both 0 without any.
    std::int32_t firstDay = 0;
    std::int32_t lastDay = 0;
};

ReviewModel BuildReview(std::shared_ptr<const ReportTables> tables, const ReviewSettings& settings);

} // namespace pelmar41::review
