// Dates and times of the event log (days since 1970-01-01, seconds of the day, calendar months)
// as text, and the month texts the agent types back.
#pragma once

#include "upload/protocol/Calendar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmar41 {

struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

CivilDate CivilFromDays(std::int32_t days);

// The month a day falls in.
CalendarMonth MonthOfDay(std::int32_t days);

// Monday 0 ... Sunday 6.
int WeekdayOf(std::int32_t days);

// "YYYY-MM-DD", "hh:mm:ss", "YYYY-MM-DD hh:mm:ss", "YYYY-MM".
void AppendDate(std::int32_t days, std::string& out);
void AppendTime(std::int32_t second, std::string& out);
std::string DateText(std::int32_t days);
std::string TimeText(std::int32_t second);
std::string DateTimeText(std::int32_t days, std::int32_t second);
std::string MonthText(CalendarMonth month);

// The month of a "YYYY-MM" text (four digits, '-', two digits, the month 01..12), or nothing.
std::optional<CalendarMonth> ParseMonthText(std::string_view text);

} // namespace pelmar41
