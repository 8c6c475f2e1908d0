// The months a service visit covers: those holding records newer than the last record of the
// interlock's previous upload (the whole log at a first visit), or those from a day the agent
// names.
#pragma once

#include "reports/forms/PeriodTables.h"
#include "upload/protocol/ReportTables.h"

#include <optional>
#include <string>

namespace pelmar41 {

struct VisitPeriodRequest {
    // The previous upload's last record as the device wrote it, "YYYY-MM-DD hh:mm:ss"; nothing at
    // a first visit.
    std::optional<std::string> previousLastRecord;
    std::string since; // "YYYY-MM-DD": overrides the previous upload; "" when not given
};

struct VisitPeriod {
    std::optional<MonthRange> range;
    std::string problem;       // why there is no range, in words for the agent
    bool noNewRecords = false; // nothing newer than the previous upload: its last month is taken
};

// "YYYY-MM-DD" with a real calendar date.
bool IsDayText(std::string_view text);

VisitPeriod ChooseVisitPeriod(const ReportTables& tables, const VisitPeriodRequest& request);

} // namespace pelmar41
