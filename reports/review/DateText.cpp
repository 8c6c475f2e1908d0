/*
 * Turns counts of days since 1970-01-01 and seconds within a day into calendar dates, weekdays and
 * zero-padded text such as "2025-12-03 01:02:05" or "2025-12".
 */
#include "reports/review/DateText.h"

#include <charconv>

namespace pelmar41::review {
namespace {

// Adds leading zeros until the digits reach the width, so 7 with width 2 gives "07". Twelve
// characters hold any 32-bit int with its sign.
void AppendPadded(int value, int width, std::string& out) {
    char digits[12];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    for (int length = static_cast<int>(end - digits); length < width; ++length) {
        out.push_back('0');
    }
    out.append(digits, end);
}

} // namespace

// Days 0 gives 1970-01-01. Internally years begin in March, so January and February count toward
// the next year and month indexes 10 and 11 map to months 1 and 2.
CivilDate CivilFromDays(std::int32_t days) {
    // Howard Hinnant's civil_from_days.
    const std::int32_t z = days + 719468;
    const std::int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int32_t dayOfEra = z - era * 146097;
    const std::int32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int32_t mp = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = dayOfYear - (153 * mp + 2) / 5 + 1;
    date.month = mp < 10 ? mp + 3 : mp - 9;
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

int WeekdayOf(std::int32_t days) {
    // 1970-01-01 was a Thursday (3).
    return static_cast<int>(((days + 3) % 7 + 7) % 7);
}

void AppendDate(std::int32_t days, std::string& out) {
    const CivilDate date = CivilFromDays(days);
    AppendPadded(date.year, 4, out);
    out.push_back('-');
    AppendPadded(date.month, 2, out);
    out.push_back('-');
    AppendPadded(date.day, 2, out);
}

// For example, 3725 gives "01:02:05".
void AppendTime(std::int32_t second, std::string& out) {
    AppendPadded(second / 3600, 2, out);
    out.push_back(':');
    AppendPadded(second / 60 % 60, 2, out);
    out.push_back(':');
    AppendPadded(second % 60, 2, out);
}

std::string DateTimeText(std::int32_t days, std::int32_t second) {
    std::string text;
    AppendDate(days, text);
    text.push_back(' ');
    AppendTime(second, text);
    return text;
}

std::string MonthText(std::int32_t days) {
    std::string text;
    AppendDate(days, text);
    // Keeps the "YYYY-MM" prefix, which holds only for four-digit years.
    text.resize(7);
    return text;
}

} // namespace pelmar41::review
