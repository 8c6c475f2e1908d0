#include "reports/forms/PeriodTables.h"

namespace pelmar41 {
namespace {

// The entries of a table keyed by month ("YYYY-MM") or by something that starts with its date
// ("YYYY-MM-DD ..."), whose month is in the range.
template <typename Table> Table EntriesIn(const Table& table, const MonthRange& range) {
    Table limited;
    for (auto entry = table.lower_bound(range.first);
         entry != table.end() && std::string_view(entry->first).substr(0, 7) <= range.last;
         ++entry) {
        limited.insert(*entry);
    }
    return limited;
}

} // namespace

std::string MonthSpan(const MonthlyCounts& months) {
    const std::string& first = months.begin()->first;
    const std::string& last = months.rbegin()->first;
    if (months.size() == 1) {
        return first;
    }
    return first + (months.size() == 2 ? " and " : " to ") + last;
}

PeriodTables LimitToMonths(const ReportTables& tables, const MonthRange& range) {
    return {EntriesIn(tables.monthlyCounts, range), EntriesIn(tables.monthDetail, range),
            EntriesIn(tables.exceptionalEvents, range)};
}

MonthRangeChoice ChooseMonthRange(const MonthlyCounts& months, std::string_view from,
                                  std::string_view to) {
    if (!from.empty() && !to.empty() && from > to) {
        return {std::nullopt, "--from " + std::string(from) + " is after --to " + std::string(to)};
    }
    if (months.empty()) {
        return {std::nullopt, "the log holds no month to report on"};
    }
    MonthRange range{from.empty() ? months.begin()->first : std::string(from),
                     to.empty() ? months.rbegin()->first : std::string(to)};
    for (const std::string& bound : {range.first, range.last}) {
        if (!months.contains(bound)) {
            return {std::nullopt,
                    "the log holds no data for " + bound + "; it holds " + MonthSpan(months)};
        }
    }
    return {std::move(range), {}};
}

std::vector<std::string> MonthsIn(const MonthlyCounts& months, const MonthRange& range) {
    std::vector<std::string> inRange;
    for (auto month = months.lower_bound(range.first);
         month != months.end() && month->first <= range.last; ++month) {
        inRange.push_back(month->first);
    }
    return inRange;
}

} // namespace pelmar41
