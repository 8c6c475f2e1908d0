// The calendar arithmetic of event dates: the days of a month, and dates as day numbers.
#pragma once

#include "upload/protocol/CalendarMonth.h"

#include <chrono>
#include <cstdint>

namespace pelmar41 {

// The days of the given month (1..12) of the proleptic Gregorian calendar.
constexpr int DaysInMonth(int year, int month) {
    const std::chrono::year_month_day_last last{std::chrono::year(year) /
                                                std::chrono::month(static_cast<unsigned>(month)) /
                                                std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Whether year-month-day is a calendar date.
constexpr bool IsCalendarDate(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Days from 1970-01-01 to the given calendar date (proleptic Gregorian; negative before 1970).
constexpr std::int32_t DaysFromCivil(int year, int month, int day) {
    // Howard Hinnant's days_from_civil.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace pelmar41
