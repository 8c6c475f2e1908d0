// Dates and times of the event log (days since 1970-01-01, seconds of the day) as text.
#pragma once

#include <cstdint>
#include <string>

namespace pelmar41::review {

struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

CivilDate CivilFromDays(std::int32_t days);

// Monday 0 ... Sunday 6.
int WeekdayOf(std::int32_t days);

// "YYYY-MM-DD", "hh:mm:ss", "YYYY-MM-DD hh:mm:ss", "YYYY-MM".
void AppendDate(std::int32_t days, std::string& out);
void AppendTime(std::int32_t second, std::string& out);
std::string DateTimeText(std::int32_t days, std::int32_t second);
std::string MonthText(std::int32_t days);

} // namespace pelmar41::review
