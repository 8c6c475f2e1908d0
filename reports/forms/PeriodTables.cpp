/*
 * Narrows the report tables to a run of months and turns the agent's --from and --to texts into
 * such a run. ChooseMonthRange checks the bounds against the log's months. LimitToMonths copies
 * the months' entries and the exceptional rows whose day falls in them. MonthSpan names the log's
 * months in messages. The lookups rely on the tables being ordered by month.
 */
#include "reports/forms/PeriodTables.h"

#include "upload/protocol/DateText.h"

#include <algorithm>

namespace pelmar41 {
namespace {

// The entries of a table keyed by month whose month is in the range.
template <typename Table> Table EntriesIn(const Table& table, const MonthRange& range) {
    // lower_bound of first and upper_bound of last keep both ends, so 2025-02 to 2025-03 of
    // January to April keeps February and March.
    return Table(table.lower_bound(range.first), table.upper_bound(range.last));
}

} // namespace

std::string MonthSpan(const MonthlyCounts& months) {
    // The table must hold at least one month, since begin is dereferenced.
    const std::string first = MonthText(months.begin()->first);
    if (months.size() == 1) {
        return first;
    }
    return first + (months.size() == 2 ? " and " : " to ") + MonthText(months.rbegin()->first);
}

PeriodTables LimitToMonths(const ReportTables& tables, const MonthRange& range) {
    PeriodTables period{
        EntriesIn(tables.monthlyCounts, range), EntriesIn(tables.monthDetail, range), {}};
    const std::int32_t firstDay = DaysFromCivil(range.first.Year(), range.first.Month(), 1);
    const CalendarMonth after = range.last.Next();
    // The end is the first day after the range, so a last month of 2025-12 ends at 2026-01-01.
    const std::int32_t endDay = DaysFromCivil(after.Year(), after.Month(), 1);
    std::copy_if(tables.exceptionalEvents.begin(), tables.exceptionalEvents.end(),
                 std::back_inserter(period.exceptionalEvents),
                 [&](const EventRow& row) { return row.day >= firstDay && row.day < endDay; });
    return period;
}

MonthRangeChoice ChooseMonthRange(const MonthlyCounts& months, std::string_view from,
                                  std::string_view to) {
    // Both texts are checked YYYY-MM labels, so a string comparison orders them by month.
    if (!from.empty() && !to.empty() && from > to) {
        return {std::nullopt, "--from " + std::string(from) + " is after --to " + std::string(to)};
    }
    if (months.empty()) {
        return {std::nullopt, "the log holds no month to report on"};
    }
    // A bound that is no "YYYY-MM" text is one the log does not hold.
    const auto bound = [&](std::string_view text,
                           CalendarMonth whenEmpty) -> std::optional<CalendarMonth> {
        if (text.empty()) {
            return whenEmpty;
        }
        const std::optional<CalendarMonth> month = ParseMonthText(text);
        // A month the log lacks is refused even inside its span, so a range always starts and ends
        // on held months.
        return month && months.contains(*month) ? month : std::nullopt;
    };
    const std::optional<CalendarMonth> first = bound(from, months.begin()->first);
    const std::optional<CalendarMonth> last = bound(to, months.rbegin()->first);
    for (const auto& [month, text] : {std::pair{first, from}, std::pair{last, to}}) {
        if (!month) {
            return {std::nullopt, "the log holds no data for " + std::string(text) + "; it holds " +
                                      MonthSpan(months)};
        }
    }
    return {MonthRange{*first, *last}, {}};
}

std::vector<CalendarMonth> MonthsIn(const MonthlyCounts& months, const MonthRange& range) {
    std::vector<CalendarMonth> inRange;
    for (auto month = months.lower_bound(range.first);
         month != months.end() && month->first <= range.last; ++month) {
        inRange.push_back(month->first);
    }
    return inRange;
}

} // namespace pelmar41
