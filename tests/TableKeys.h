// Report tables written as a reader of the reports sees them: months, days and times as their
// texts, counts under their labels.
#pragma once

#include "upload/protocol/DateText.h"
#include "upload/protocol/ReportTables.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace pelmar41::test {

// "2025-03".
inline CalendarMonth Month(std::string_view text) {
    const std::optional<CalendarMonth> month = ParseMonthText(text);
    if (!month) {
        throw std::invalid_argument("no month: " + std::string(text));
    }
    return *month;
}

// "2025-03-14": days since 1970-01-01.
inline std::int32_t Day(std::string_view text) {
    const CalendarMonth month = Month(text.substr(0, 7));
    return DaysFromCivil(month.Year(), month.Month(), std::stoi(std::string(text.substr(8, 2))));
}

// "08:15:02": seconds of the day.
inline std::int32_t Second(std::string_view text) {
    const auto number = [&](std::size_t at) { return std::stoi(std::string(text.substr(at, 2))); };
    return (number(0) * 60 + number(3)) * 60 + number(6);
}

// The event of a label ("Pass test").
inline Event EventLabelled(std::string_view label) {
    const auto found = std::find(kEventLabels.begin(), kEventLabels.end(), label);
    if (found == kEventLabels.end()) {
        throw std::invalid_argument("no event label: " + std::string(label));
    }
    return kEventCodes[static_cast<std::size_t>(found - kEventLabels.begin())].event;
}

// All eleven events at 0, then the given counts under their labels.
inline EventCounts CountsOf(std::initializer_list<std::pair<std::string_view, int>> given = {}) {
    EventCounts counts;
    for (const auto& [label, count] : given) {
        counts[EventLabelled(label)] = count;
    }
    return counts;
}

// An exceptional row as the report shows it.
inline EventRow Row(std::string_view date, std::string_view time, std::string_view label,
                    std::string data) {
    return {Day(date), Second(time), EventLabelled(label), std::move(data)};
}

// The rows at the date and time, in table order.
inline ExceptionalEvents RowsAt(const ExceptionalEvents& rows, std::string_view date,
                                std::string_view time) {
    ExceptionalEvents at;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(at), [&](const EventRow& row) {
        return row.day == Day(date) && row.second == Second(time);
    });
    return at;
}

} // namespace pelmar41::test
