/*
 * Checks day texts and chooses a visit's month range from the report tables' monthly counts. The
 * period ends at the last month holding a counted record dated up to the visit. It starts at the
 * log's first month, the month of the since day, or the month of the first record not on the last
 * pack. ChooseMonthRange turns the two month texts into the range or a problem. An empty log, a
 * log dated wholly after the visit or a bad since day gives no range, only words for the agent.
 */
#include "visit/pack/VisitPeriod.h"

#include "upload/protocol/Calendar.h"
#include "upload/protocol/DateText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace pelmar41 {
namespace {

// True only for a non-empty run of ASCII digits, which Number needs before it is called.
bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads ASCII digits as a decimal with no sign or overflow check; callers pass at most four
// digits, e.g. "2025" gives 2025.
int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// The shape is checked first so Number only ever sees digits; only then are year, month and day
// handed to IsCalendarDate.
bool IsDayText(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4)) ||
        !Digits(text.substr(5, 2)) || !Digits(text.substr(8, 2))) {
        return false;
    }
    return IsCalendarDate(Number(text.substr(0, 4)), Number(text.substr(5, 2)),
                          Number(text.substr(8, 2)));
}

VisitPeriod ChooseVisitPeriod(const ReportTables& tables, const VisitPeriodRequest& request) {
    const MonthlyCounts& months = tables.monthlyCounts;
    if (months.empty()) {
        return {std::nullopt, "the log holds no dated event: there is nothing to report on", false};
    }
    // A record dated after the visit is a finding, not a month to report on: the period ends with
    // the month of the last record dated up to the visit.
    auto upToVisit = months.end();
    // INT32_MAX is the request's default, meaning no visit day: upToVisit then stays at end and
    // every month of the log can be reported.
    if (request.visitDay != INT32_MAX) {
        std::optional<std::int32_t> lastDay;
        for (const LoggedEvent& event : tables.eventLog.events) {
            // Only counted events decide the end, and one after the visit day is left out, e.g.
            // counted events on days 100 and 140 with visit day 120 give lastDay 100.
            if ((event.flags & LoggedEvent::kCounted) != 0 && event.day <= request.visitDay) {
                lastDay = std::max(lastDay.value_or(event.day), event.day);
            }
        }
        // upper_bound gives the first month after lastDay's month, so that month is the last kept;
        // no counted event up to the visit leaves begin, which is refused below.
        upToVisit = lastDay ? months.upper_bound(MonthOfDay(*lastDay)) : months.begin();
    }
    if (upToVisit == months.begin()) {
        return {std::nullopt,
                "every dated event of the log is dated after the visit (" + MonthSpan(months) +
                    "): there is nothing to report on",
                false};
    }
    const CalendarMonth lastMonth = std::prev(upToVisit)->first;
    CalendarMonth first = months.begin()->first;
    bool noNewRecords = false;
    // A since day wins over the last pack; only its year and month open the period, and never
    // before the log's first month.
    if (!request.since.empty()) {
        if (!IsDayText(request.since)) {
            return {std::nullopt, "--since needs a date YYYY-MM-DD", false};
        }
        const CalendarMonth sinceMonth = CalendarMonth::Of(Number(request.since.substr(0, 4)),
                                                           Number(request.since.substr(5, 2)));
        if (lastMonth < sinceMonth) {
            return {std::nullopt,
                    "the log holds nothing since " + request.since + "; it holds " +
                        MonthSpan(months),
                    false};
        }
        first = std::max(first, sinceMonth);
    } else if (request.afterPack) {
        // A first new record dated after lastMonth, and so after the visit, counts as none new;
        // the clamp keeps the start inside the log, e.g. a first new record in 2024-11 with a log
        // from 2025-01 to 2025-03 opens at 2025-01.
        if (request.firstNewDay && !(lastMonth < MonthOfDay(*request.firstNewDay))) {
            first = std::clamp(MonthOfDay(*request.firstNewDay), first, lastMonth);
        } else {
            // Every record is on the last pack: the period shrinks to the last month alone, and
            // noNewRecords tells the caller so.
            first = lastMonth;
            noNewRecords = true;
        }
    }
    const MonthRangeChoice choice =
        ChooseMonthRange(months, MonthText(first), MonthText(lastMonth));
    return {choice.range, choice.problem, noNewRecords};
}

} // namespace pelmar41
