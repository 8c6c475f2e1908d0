// The report tables of a run of months: what the one-month reports of each month and the whole-log
// reports of the period are built from (`pelmar41 report all --from --to`, a service visit's pack).
#pragma once

#include "upload/protocol/ReportTables.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// From the first to the last month, both included.
struct MonthRange {
    CalendarMonth first;
    CalendarMonth last;

    bool operator==(const MonthRange&) const = default;
};

// The tables the reports read, limited to a run of months.
struct PeriodTables {
    MonthlyCounts monthlyCounts;
    MonthDetail monthDetail;
    ExceptionalEvents exceptionalEvents;
};

// The months, the days of those months and the exceptional events that fall in the range.
PeriodTables LimitToMonths(const ReportTables& tables, const MonthRange& range);

// The range asked for ("YYYY-MM" texts as the agent typed them) with the log's months: an empty
// bound is the log's first (from) or last (to) month. Either the range, or why it cannot be taken
// (a bound the log does not hold, from after to), in words for the agent.
struct MonthRangeChoice {
    std::optional<MonthRange> range;
    std::string problem;
};
MonthRangeChoice ChooseMonthRange(const MonthlyCounts& months, std::string_view from,
                                  std::string_view to);

// "2025-01", "2025-01 and 2025-02" or "2025-01 to 2025-12": the months a log holds (every month
// from its first to its last); the log holds at least one.
std::string MonthSpan(const MonthlyCounts& months);

// The months of the log in the range, oldest first.
std::vector<CalendarMonth> MonthsIn(const MonthlyCounts& months, const MonthRange& range);

} // namespace pelmar41
