/*
 * Turns day counts since 1970-01-01 into calendar dates and writes dates, times of day and
 * calendar months as zero-padded text, and reads a "YYYY-MM" month back. CivilFromDays underlies
 * the date functions; the Append functions add to the caller's string, and the Text functions wrap
 * them around a fresh string.
 */
#include "upload/protocol/DateText.h"

#include "upload/protocol/DecimalText.h"

namespace pelmar41 {

CivilDate CivilFromDays(std::int32_t days) {
    // Howard Hinnant's civil_from_days.
    const std::int32_t z = days + 719468;
    // Counting from 0000-03-01, so that leap days fall at the end of each year; for days 0, z is
    // 719468, era 4 and dayOfEra 135080.
    const std::int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int32_t dayOfEra = z - era * 146097;
    const std::int32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March, so mp 10 and 11 are January and February of the following year,
    // hence the year + 1 below; days 0 gives mp 10, day 1, month 1, year 369 + 1600 + 1 = 1970.
    const std::int32_t mp = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = dayOfYear - (153 * mp + 2) / 5 + 1;
    date.month = mp < 10 ? mp + 3 : mp - 9;
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

CalendarMonth MonthOfDay(std::int32_t days) {
    const CivilDate date = CivilFromDays(days);
    return CalendarMonth::Of(date.year, date.month);
}

// The second modulo keeps negative day counts in 0..6: days -5 gives (-2) % 7 = -2, then 5,
// Saturday.
int WeekdayOf(std::int32_t days) {
    // 1970-01-01 was a Thursday (3).
    return static_cast<int>(((days + 3) % 7 + 7) % 7);
}

void AppendDate(std::int32_t days, std::string& out) {
    const CivilDate date = CivilFromDays(days);
    AppendZeroPadded(date.year, 4, out);
    out.push_back('-');
    AppendZeroPadded(date.month, 2, out);
    out.push_back('-');
    AppendZeroPadded(date.day, 2, out);
}

// second 3725 gives "01:02:05"; the hour is not wrapped at 24.
void AppendTime(std::int32_t second, std::string& out) {
    AppendZeroPadded(second / 3600, 2, out);
    out.push_back(':');
    AppendZeroPadded(second / 60 % 60, 2, out);
    out.push_back(':');
    AppendZeroPadded(second % 60, 2, out);
}

std::string DateText(std::int32_t days) {
    std::string text;
    AppendDate(days, text);
    return text;
}

std::string TimeText(std::int32_t second) {
    std::string text;
    AppendTime(second, text);
    return text;
}

std::string DateTimeText(std::int32_t days, std::int32_t second) {
    std::string text;
    AppendDate(days, text);
    text.push_back(' ');
    AppendTime(second, text);
    return text;
}

std::string MonthText(CalendarMonth month) {
    std::string text;
    AppendZeroPadded(month.Year(), 4, text);
    text.push_back('-');
    AppendZeroPadded(month.Month(), 2, text);
    return text;
}

std::optional<CalendarMonth> ParseMonthText(std::string_view text) {
    const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
    // The length is checked first because the digit test indexes the text directly; "0000-01"
    // passes.
    if (text.size() != 7 || text[4] != '-' || !digit(0) || !digit(1) || !digit(2) || !digit(3) ||
        !digit(5) || !digit(6)) {
        return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int month = number(5, 2);
    // "2024-00" and "2024-13" are refused here.
    if (month < 1 || month > 12) {
        return std::nullopt;
    }
    return CalendarMonth::Of(number(0, 4), month);
}

} // namespace pelmar41
