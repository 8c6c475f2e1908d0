// The months a service visit covers: every month holding a record that is not on the
// interlock's last pack (the whole log at its first visit), or those from a day the agent names;
// records dated after the visit's own day never stretch the period.
#pragma once

#include "reports/forms/PeriodTables.h"
#include "upload/protocol/ReportTables.h"

#include <optional>
#include <string>

namespace pelmar41 {

struct VisitPeriodRequest {
    // The interlock has a pack already: the period opens at the month of firstNewDay, the day of
    // the earliest record not on that pack (days since 1970-01-01; nothing when every record is
    // on it). Without a pack, the whole log.
    bool afterPack = false;
    std::optional<std::int32_t> firstNewDay;
    std::string since; // "YYYY-MM-DD": overrides the last pack; "" when not given
    // The visit's day: the period ends at the log's last month up to the visit's month.
    std::int32_t visitDay = INT32_MAX;
};

struct VisitPeriod {
    std::optional<MonthRange> range;
    std::string problem;       // why there is no range, in words for the agent
    bool noNewRecords = false; // every record is on the last pack: its last month is taken
};

// "YYYY-MM-DD" with a real calendar date.
bool IsDayText(std::string_view text);

VisitPeriod ChooseVisitPeriod(const ReportTables& tables, const VisitPeriodRequest& request);

} // namespace pelmar41
