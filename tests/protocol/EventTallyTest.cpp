/*
 * Checks EventTally, which takes rendered log lines one at a time through AddEventLine and builds
 * ReportTables from them. The tables hold counts per label for each month, per-day detail for each
 * month, a time-sorted list of exceptional events, and a count of all records and of those it
 * could not count. Months are filled from the first counted month to the last, and every month's
 * detail holds each of its calendar days. Tables reads the result, while TakeTables returns it and
 * empties the tally; a copy of a tally then counts on separately.
 */
#include "upload/protocol/EventTally.h"

#include "tests/TableKeys.h"

#include <gtest/gtest.h>
#include <string>

namespace pelmar41 {
namespace {

// Builds "Z<date> <time> <code> <data>", the shape of a rendered event line. The default data only
// shows up in exceptional rows, so most tests leave it as it is.
std::string Line(std::string_view date, std::string_view time, std::string_view code,
                 std::string_view data = "0.023mg/L +23.5C") {
    std::string line = "Z";
    line.append(date).append(" ").append(time).append(" ").append(code).append(" ").append(data);
    return line;
}

using test::Day;
using test::Month;
using test::Row;

// An empty list stands for a month or day in which nothing was counted, which is how the gap
// months are checked.
EventCounts Counts(std::initializer_list<std::pair<std::string_view, int>> nonZero) {
    return test::CountsOf(nonZero);
}

TEST(EventTally, MapsEveryCodeToItsLabel) {
    const std::pair<std::string_view, std::string_view> codes[] = {
        {"PT", "Pass test"},      {"TF", "Test fail"},      {"PR", "Pass retest"},
        {"RF", "Retest fail"},    {"RR", "refusal_retest"}, {"RH", "Remove handset"},
        {"BV", "Blow Violation"}, {"BP", "Bypass"},         {"NP", "Nopower"},
        {"OR", "Override"},       {"LO", "Lockout"},
    };
    EXPECT_EQ(kEventCodes.size(), std::size(codes)); // no code the table adds unchecked
    for (const auto& [code, label] : codes) {
        EXPECT_EQ(EventLabelForCode(code), label);
        const std::optional<Event> event = EventForCode(code[0], code[1]);
        ASSERT_TRUE(event.has_value()) << code;
        EXPECT_EQ(LabelOf(*event), label);
        EXPECT_EQ(CodeOf(*event), code);
        // A fresh tally for each code, so the expected single count comes from this one line
        // alone.
        EventTally tally;
        tally.AddEventLine(Line("2025-03-14", "08:15:02", code));
        const ReportTables tables = tally.Tables();
        EXPECT_EQ(tables.monthlyCounts.at(Month("2025-03")), Counts({{label, 1}})) << code;
        EXPECT_EQ(tables.monthDetail.at(Month("2025-03")).at(Day("2025-03-14")),
                  Counts({{label, 1}}));
        const bool exceptional = code != "PT" && code != "PR";
        EXPECT_EQ(tables.exceptionalEvents.size(), exceptional ? 1U : 0U) << code;
        EXPECT_EQ(EventInfo(*event).exceptional, exceptional) << code;
    }
    // Lower case, an unknown pair, too short, too long and empty all give no label.
    for (const std::string_view code : {"pt", "XX", "P", "PTT", "ZZ", ""}) {
        EXPECT_FALSE(EventLabelForCode(code).has_value()) << code;
    }
}

// The four lines span 2023-12 to 2024-04, which is five months, including the two months with no
// events. 2024 is a leap year, so its February detail needs 29 days.
TEST(EventTally, CoversEveryMonthFromFirstToLastAndEveryDayOfThem) {
    EventTally tally;
    tally.AddEventLine(Line("2023-12-31", "23:59:59", "PT"));
    tally.AddEventLine(Line("2024-02-29", "00:00:00", "TF"));
    tally.AddEventLine(Line("2024-02-29", "12:00:00", "TF"));
    tally.AddEventLine(Line("2024-04-01", "07:30:00", "PR"));
    const ReportTables tables = tally.Tables();
    EXPECT_EQ(tally.MonthSpan(), 5); // across the turn of the year

    std::vector<std::string> months;
    for (const auto& [month, counts] : tables.monthlyCounts) {
        months.push_back(MonthText(month));
    }
    EXPECT_EQ(months,
              (std::vector<std::string>{"2023-12", "2024-01", "2024-02", "2024-03", "2024-04"}));
    EXPECT_EQ(tables.monthlyCounts.at(Month("2023-12")), Counts({{"Pass test", 1}}));
    EXPECT_EQ(tables.monthlyCounts.at(Month("2024-01")), Counts({}));
    EXPECT_EQ(tables.monthlyCounts.at(Month("2024-02")), Counts({{"Test fail", 2}}));
    EXPECT_EQ(tables.monthlyCounts.at(Month("2024-03")), Counts({}));
    EXPECT_EQ(tables.monthlyCounts.at(Month("2024-04")), Counts({{"Pass retest", 1}}));

    ASSERT_EQ(tables.monthDetail.size(), months.size());
    const std::pair<std::string_view, std::size_t> daysInMonth[] = {
        {"2023-12", 31}, {"2024-01", 31}, {"2024-02", 29}, {"2024-03", 31}, {"2024-04", 30}};
    for (const auto& [month, days] : daysInMonth) {
        const DayCounts& detail = tables.monthDetail.at(Month(month));
        ASSERT_EQ(detail.size(), days) << month;
        EXPECT_EQ(DateText(detail.begin()->first), std::string(month) + "-01");
        // Day keys are consecutive integers, so stepping the expected key by one proves there is
        // no gap or repeated day, starting from the 1st of the month.
        std::int32_t expectedDay = detail.begin()->first;
        for (const auto& [day, counts] : detail) {
            EXPECT_EQ(day, expectedDay++) << month; // every day, none twice
            EXPECT_EQ(MonthText(MonthOfDay(day)), month);
        }
    }
    EXPECT_EQ(tables.monthDetail.at(Month("2024-02")).at(Day("2024-02-29")),
              Counts({{"Test fail", 2}}));
    EXPECT_EQ(tables.monthDetail.at(Month("2024-02")).at(Day("2024-02-28")), Counts({}));
    EXPECT_EQ(tables.monthDetail.at(Month("2023-12")).at(Day("2023-12-31")),
              Counts({{"Pass test", 1}}));
    EXPECT_EQ(tables.recordCount, 4);
    EXPECT_EQ(tables.uncountedCount, 0);
}

// The 2100 line is not counted, so the span runs from 2000-02 to 2025-02, which is 25 * 12 + 1 =
// 301 months. 2025 gives 28 February days, and the leap year 2000 gives 29.
TEST(EventTally, FebruaryHas28DaysOutsideLeapYears) {
    EventTally tally;
    tally.AddEventLine(Line("2100-02-01", "08:00:00", "PT")); // beyond the clock's years
    tally.AddEventLine(Line("2025-02-01", "08:00:00", "PT"));
    tally.AddEventLine(Line("2000-02-29", "08:00:00", "PT")); // 2000 is a leap year
    const ReportTables tables = tally.Tables();
    EXPECT_EQ(tables.monthDetail.at(Month("2025-02")).size(), 28U);
    EXPECT_EQ(tables.monthDetail.at(Month("2000-02")).size(), 29U);
    EXPECT_EQ(tables.monthDetail.rbegin()->first, Month("2025-02"));
    EXPECT_EQ(tally.MonthSpan(), 25 * 12 + 1);
    EXPECT_EQ(tables.monthlyCounts.size(), 25U * 12 + 1);
    EXPECT_EQ(tables.uncountedCount, 1);
}

// Rows are sorted by date and time. The lockout from the earlier day comes first, and the two rows
// at 08:16:00 keep their log order, TF before RF. The XX line adds to both record counts but gives
// no row.
TEST(EventTally, ListsExceptionalEventsByTimeThenInLogOrder) {
    EventTally tally;
    tally.AddEventLine(Line("2025-03-14", "08:15:02", "PT"));
    tally.AddEventLine(Line("2025-03-14", "08:16:00", "TF", "0.410mg/L +23.5C"));
    tally.AddEventLine(Line("2025-03-14", "08:16:00", "XX")); // unknown: uncounted, numbered
    tally.AddEventLine(Line("2025-03-14", "08:16:00", "RF", "?.???% -05.0C"));
    tally.AddEventLine(Line("2025-03-13", "23:00:00", "LO", "1.000g/L +23.00F"));
    const ReportTables tables = tally.Tables();

    const ExceptionalEvents expected = {
        Row("2025-03-13", "23:00:00", "Lockout", "1.000g/L +23.00F"),
        Row("2025-03-14", "08:16:00", "Test fail", "0.410mg/L +23.5C"),
        Row("2025-03-14", "08:16:00", "Retest fail", "?.???% -05.0C"),
    };
    EXPECT_EQ(tables.exceptionalEvents, expected);
    EXPECT_EQ(tables.recordCount, 5);
    EXPECT_EQ(tables.uncountedCount, 1);
    // Taking the tables gives the same and leaves the tally empty.
    EXPECT_EQ(tally.TakeTables(), tables);
    EXPECT_EQ(tally.RecordCount(), 0);
    EXPECT_EQ(tally.Tables(), ReportTables{});
}

// Every bad line is still counted as a record, but it reaches no month, day or exceptional row.
// These include an unknown or lower-case code, impossible calendar dates, out-of-range times,
// non-digits, wrong separators, a year before 2000, a short code, cut-off lines and an empty line.
// The single PT line therefore gives the only month.
TEST(EventTally, CountsRecordsWithUnknownCodesOrImpossibleDatesApart) {
    const std::string badLines[] = {
        Line("2025-03-14", "08:15:02", "XX"),
        Line("2025-03-14", "08:15:02", "pt"),
        Line("2025-02-29", "08:15:02", "TF"),
        Line("2025-04-31", "08:15:02", "TF"),
        Line("2025-13-01", "08:15:02", "TF"),
        Line("2025-00-10", "08:15:02", "TF"),
        Line("2025-01-00", "08:15:02", "TF"),
        Line("2025-03-14", "24:00:00", "TF"),
        Line("2025-03-14", "08:60:00", "TF"),
        Line("2025-03-14", "08:15:60", "TF"),
        Line("2025-0?-14", "08:15:02", "TF"),
        Line("2025/03/14", "08:15:02", "TF"),
        Line("2025-03-14", "08.15.02", "TF"),
        Line("1999-12-31", "08:15:02", "TF"),
        Line("2025-03-14", "08:15:02", "T"),
        "Z2025-03-14 08:15:02 T",
        "Z",
        "",
    };
    EventTally tally;
    tally.AddEventLine(Line("2025-03-14", "08:15:02", "PT"));
    for (const std::string& line : badLines) {
        tally.AddEventLine(line);
    }
    const ReportTables tables = tally.Tables();
    EXPECT_EQ(tables.recordCount, static_cast<std::int32_t>(std::size(badLines)) + 1);
    EXPECT_EQ(tables.uncountedCount, static_cast<std::int32_t>(std::size(badLines)));
    EXPECT_TRUE(tables.exceptionalEvents.empty());
    EXPECT_EQ(tables.monthlyCounts.size(), 1U);
    EXPECT_EQ(tables.monthlyCounts.at(Month("2025-03")), Counts({{"Pass test", 1}}));
}

// With no counted event the span is zero, so no months are made, yet the uncounted line still adds
// to recordCount.
TEST(EventTally, NoCountedEventGivesNoMonths) {
    EventTally tally;
    EXPECT_EQ(tally.Tables(), ReportTables{});
    tally.AddEventLine(Line("2025-03-14", "08:15:02", "XX"));
    EXPECT_EQ(tally.MonthSpan(), 0);
    const ReportTables tables = tally.Tables();
    EXPECT_TRUE(tables.monthlyCounts.empty());
    EXPECT_TRUE(tables.monthDetail.empty());
    EXPECT_EQ(tables.recordCount, 1);
    EXPECT_EQ(tables.uncountedCount, 1);
}

// After copying, each tally sees only the lines added to it: the copy gets the second PT, and the
// original gets the PR.
TEST(EventTally, ACopyCountsOnIndependently) {
    EventTally tally;
    tally.AddEventLine(Line("2025-03-14", "08:15:02", "PT"));
    EventTally copy = tally;
    copy.AddEventLine(Line("2025-03-14", "09:15:02", "PT"));
    tally.AddEventLine(Line("2025-03-14", "10:15:02", "PR"));
    EXPECT_EQ(copy.Tables().monthlyCounts.at(Month("2025-03")), Counts({{"Pass test", 2}}));
    EXPECT_EQ(tally.Tables().monthlyCounts.at(Month("2025-03")),
              Counts({{"Pass test", 1}, {"Pass retest", 1}}));
}

} // namespace
} // namespace pelmar41
