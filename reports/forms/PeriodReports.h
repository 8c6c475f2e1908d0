// The reports of a run of months, in the order they are made and filed: the one-month reports of
// each month, oldest first, then the reports of the whole period. `pelmar41 report all --from --to`
// and a service visit's pack choose their documents here.
#pragma once

#include "reports/forms/ReportRegistry.h"
#include "upload/protocol/ReportTables.h"

#include <span>
#include <string>
#include <vector>

namespace pelmar41 {

struct PeriodReport {
    const ReportEntry* report = nullptr;
    std::string month;  // "YYYY-MM" of a one-month report; "" for a report of the whole period
    std::string period; // what its file name and footer give ("2025-03", "2025-01 to 2025-04")
};

// For the months of the period (the limited table): each month's one-month reports, then the
// whole period's reports in `wholePeriod`'s order.
[[nodiscard]] std::vector<PeriodReport> PeriodReports(const MonthlyCounts& months,
                                                      std::span<const ReportKind> wholePeriod);

// The reports of the whole period in the registry's order (as `report all` makes them).
[[nodiscard]] std::vector<ReportKind> WholePeriodReports();

} // namespace pelmar41
