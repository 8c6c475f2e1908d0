#include "visit/pack/VisitPeriod.h"

#include "upload/protocol/Calendar.h"
#include "upload/protocol/DateText.h"

#include <algorithm>

namespace pelmar41 {
namespace {

bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Day and second of "YYYY-MM-DD hh:mm:ss" (the second 0 when the time is missing or unreadable).
std::optional<std::pair<std::int32_t, std::int32_t>> Moment(std::string_view text) {
    if (text.size() < 10 || !IsDayText(text.substr(0, 10))) {
        return std::nullopt;
    }
    const std::int32_t day = DaysFromCivil(Number(text.substr(0, 4)), Number(text.substr(5, 2)),
                                           Number(text.substr(8, 2)));
    std::int32_t second = 0;
    if (text.size() >= 19 && Digits(text.substr(11, 2)) && Digits(text.substr(14, 2)) &&
        Digits(text.substr(17, 2))) {
        second = Number(text.substr(11, 2)) * 3600 + Number(text.substr(14, 2)) * 60 +
                 Number(text.substr(17, 2));
    }
    return std::make_pair(day, second);
}

} // namespace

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
    const CalendarMonth lastMonth = months.rbegin()->first;
    CalendarMonth first = months.begin()->first;
    bool noNewRecords = false;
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
    } else if (request.previousLastRecord) {
        const auto last = Moment(*request.previousLastRecord);
        // The first counted record dated after the previous upload's last one opens the period.
        std::optional<std::int32_t> firstNewDay;
        if (last) {
            for (const LoggedEvent& event : tables.eventLog.events) {
                if ((event.flags & LoggedEvent::kCounted) != 0 &&
                    std::make_pair(event.day, std::max(event.second, 0)) > *last &&
                    (!firstNewDay || event.day < *firstNewDay)) {
                    firstNewDay = event.day;
                }
            }
        }
        if (firstNewDay) {
            first = std::clamp(MonthOfDay(*firstNewDay), first, lastMonth);
        } else if (last) {
            first = lastMonth;
            noNewRecords = true;
        }
    }
    const MonthRangeChoice choice =
        ChooseMonthRange(months, MonthText(first), MonthText(lastMonth));
    return {choice.range, choice.problem, noNewRecords};
}

} // namespace pelmar41
