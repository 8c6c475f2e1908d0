/*
 * Lists the reports of a run of months. For each month, oldest first, it adds every registry entry
 * that asks for a month, then each whole-period kind with an empty month. ReportPeriod gives each
 * one its period text.
 */
#include "reports/forms/PeriodReports.h"

#include "upload/protocol/DateText.h"

namespace pelmar41 {

std::vector<PeriodReport> PeriodReports(const MonthlyCounts& months,
                                        std::span<const ReportKind> wholePeriod) {
    std::vector<PeriodReport> reports;
    for (const auto& [calendarMonth, counts] : months) {
        const std::string month = MonthText(calendarMonth);
        for (const ReportEntry& report : Reports()) {
            if (report.frame.asksForMonth) {
                reports.push_back({&report, month, ReportPeriod(report.frame, months, month)});
            }
        }
    }
    for (const ReportKind kind : wholePeriod) {
        const ReportEntry& report = ReportFor(kind);
        reports.push_back({&report, {}, ReportPeriod(report.frame, months, {})});
    }
    return reports;
}

std::vector<ReportKind> WholePeriodReports() {
    std::vector<ReportKind> kinds;
    for (const ReportEntry& report : Reports()) {
        // These are the entries that PeriodReports leaves to its wholePeriod list.
        if (!report.frame.asksForMonth) {
            kinds.push_back(report.kind);
        }
    }
    return kinds;
}

} // namespace pelmar41
