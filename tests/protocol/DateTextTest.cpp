/*
 * Tests the calendar helpers. It checks CalendarMonth values built from a year and month, their
 * "yyyy-mm" text in both directions, the month a DaysFromCivil day count falls in, typed texts
 * that must be refused, and day and second counts shown as text.
 */
#include "upload/protocol/DateText.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace pelmar41 {
namespace {

// A month's text and its number go both ways; months step across the turn of a year.
TEST(DateText, MonthTextsAndMonthNumbersGoBothWays) {
    const struct {
        int year;
        int month;
        std::string_view text;
    } cases[] = {
        {2025, 1, "2025-01"},  {2025, 12, "2025-12"}, {2000, 2, "2000-02"},
        {2099, 12, "2099-12"}, {999, 7, "0999-07"},
    };
    // For each month, both its first day and its last day (from DaysInMonth) map back to it. Year
    // 999 is padded to four digits.
    for (const auto& c : cases) {
        const CalendarMonth month = CalendarMonth::Of(c.year, c.month);
        EXPECT_EQ(month.Year(), c.year) << c.text;
        EXPECT_EQ(month.Month(), c.month) << c.text;
        EXPECT_EQ(MonthText(month), c.text);
        EXPECT_EQ(ParseMonthText(c.text), month) << c.text;
        EXPECT_EQ(MonthOfDay(DaysFromCivil(c.year, c.month, 1)), month) << c.text;
        EXPECT_EQ(MonthOfDay(DaysFromCivil(c.year, c.month, DaysInMonth(c.year, c.month))), month)
            << c.text;
    }
    EXPECT_EQ(CalendarMonth::Of(2024, 12).Next(), CalendarMonth::Of(2025, 1));
    EXPECT_TRUE(CalendarMonth::Of(2024, 12) < CalendarMonth::Of(2025, 1));
    // index counts months in one sequence, so from month 12 of one year to month 3 two years later
    // is 12 + 3 = 15.
    EXPECT_EQ(CalendarMonth::Of(2025, 3).index - CalendarMonth::Of(2023, 12).index, 15);
}

// What an agent may type for a month and is no month.
TEST(DateText, TextsThatAreNoMonthGiveNone) {
    // Only four digits, a hyphen and a two-digit month from 01 to 12 parse. Spaces, signs, other
    // separators and other widths all give none.
    for (const std::string_view text :
         {"", "2025", "2025-1", "2025-001", "2025-00", "2025-13", "2025/01", "20a5-01", "2025-1a",
          " 2025-01", "2025-01 ", "-202-01", "2025-+1"}) {
        EXPECT_EQ(ParseMonthText(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(DateText, DaysAndSecondsAsText) {
    // DateText counts days on the same scale as DaysFromCivil, starting at 0.
    EXPECT_EQ(DateText(0), "1970-01-01");
    EXPECT_EQ(DateText(DaysFromCivil(2024, 2, 29)), "2024-02-29");
    EXPECT_EQ(DateText(DaysFromCivil(1999, 12, 31)), "1999-12-31");
    EXPECT_EQ(TimeText(0), "00:00:00");
    // TimeText takes seconds into the day: 8 × 3600 + 15 × 60 + 2 = 29702, and 86399 is the day's
    // last second.
    EXPECT_EQ(TimeText(8 * 3600 + 15 * 60 + 2), "08:15:02");
    EXPECT_EQ(TimeText(86399), "23:59:59");
    // The 3661 seconds are 3600 + 60 + 1, which shows as 01:01:01.
    EXPECT_EQ(DateTimeText(DaysFromCivil(2025, 3, 14), 3661), "2025-03-14 01:01:01");
}

} // namespace
} // namespace pelmar41
