// The months a visit covers: from the last pack, from --since, never past the visit.
#include "visit/pack/VisitPeriod.h"

#include "tests/TableKeys.h"
#include "upload/protocol/Calendar.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/LogTextReader.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

// A log with a record on each of the given days and times, as the upload shows them: a failed
// test, or the record of the code that follows the time ("2025-02-28 12:00:00 QQ").
ReportTables TablesOf(const std::vector<std::string>& moments) {
    // This banner text is the same as sim::Banner(false): 'A', "LCOHOL INTERLOCK PELMAR41 V1.1"
    // padded to 32, CR LF. It is followed by the serial header, so ReadLogText sees a log laid out
    // as the device sends it.
    std::string text = "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";
    // This is the length of "YYYY-MM-DD HH:MM:SS". Anything after it and one space is taken as the
    // event code.
    constexpr std::size_t kMomentLength = 19;
    for (const std::string& moment : moments) {
        const std::string code =
            moment.size() > kMomentLength ? moment.substr(kMomentLength + 1) : "TF";
        text += "Z" + moment.substr(0, kMomentLength) + " " + code + " 0.051% +21.5C\r\n";
    }
    return ReadLogText(text).tables;
}

MonthRange Range(std::string_view first, std::string_view last) {
    // Builds an inclusive range of months from two "YYYY-MM" texts.
    return {test::Month(first), test::Month(last)};
}

std::string Text(const std::optional<MonthRange>& range) {
    // Ranges are compared as text, so a failure prints readable months and "none" for an absent
    // range.
    return range ? MonthText(range->first) + " to " + MonthText(range->last) : "none";
}

std::int32_t Day(int year, int month, int day) {
    // Gives days on the DaysFromCivil scale that firstNewDay and visitDay use.
    return DaysFromCivil(year, month, day);
}

TEST(VisitPeriod, MonthsFromTheLastPackOrSince) {
    // QQ is no code of the interlock: its record is shown but not counted.
    const ReportTables tables =
        TablesOf({"2025-01-05 08:00:00", "2025-02-27 09:00:00", "2025-02-28 10:00:00",
                  "2025-02-28 12:00:00 QQ", "2025-03-02 11:00:00", "2025-04-30 12:00:00",
                  "2026-06-01 08:00:00"});
    // January 2025 through June 2026 inclusive is 12 + 6 = 18 months.
    ASSERT_EQ(tables.monthlyCounts.size(), 18u); // every month from the first to the last
    // The visit on 2025-05-02 falls after the April records and before the June 2026 record. That
    // record therefore counts as dated after the visit, which is why the period stops at 2025-04.
    const std::int32_t visit = Day(2025, 5, 2);
    struct Case {
        const char* name;
        bool afterPack;
        // The day of the oldest record not on the last pack, or nullopt when every record is on
        // it.
        std::optional<std::int32_t> firstNewDay;
        // The --since day as "YYYY-MM-DD" text. An empty string means none was given.
        std::string since;
        // INT32_MAX puts every record on or before the visit.
        std::int32_t visitDay;
        std::optional<MonthRange> range;
        // Expected when the only records past the last pack are none, or only ones after the
        // visit. The range then shrinks to the log's last month up to the visit.
        bool noNewRecords;
    };
    const std::vector<Case> cases = {
        {"first visit: the whole log up to the visit", false, std::nullopt, "", visit,
         Range("2025-01", "2025-04"), false},
        {"the first record not on the last pack opens the period", true, Day(2025, 2, 27), "",
         visit, Range("2025-02", "2025-04"), false},
        {"a cleared log: its oldest new record", true, Day(2025, 1, 5), "", visit,
         Range("2025-01", "2025-04"), false},
        {"every record on the last pack: the last month", true, std::nullopt, "", visit,
         Range("2025-04", "2025-04"), true},
        {"only records dated after the visit are new", true, Day(2026, 6, 1), "", visit,
         Range("2025-04", "2025-04"), true},
        {"since overrides the last pack", true, Day(2025, 3, 2), "2025-01-20", visit,
         Range("2025-01", "2025-04"), false},
        {"since a day within the last month", false, std::nullopt, "2025-04-10", visit,
         Range("2025-04", "2025-04"), false},
        {"since before the log", false, std::nullopt, "2024-06-01", visit,
         Range("2025-01", "2025-04"), false},
        {"since after the log", false, std::nullopt, "2025-05-01", visit, std::nullopt, false},
        {"since no date", false, std::nullopt, "2025-02-30", visit, std::nullopt, false},
        {"a visit before every record", false, std::nullopt, "", Day(2024, 12, 31), std::nullopt,
         false},
        {"no visit day: the whole log", false, std::nullopt, "", INT32_MAX,
         Range("2025-01", "2026-06"), false},
    };
    for (const Case& c : cases) {
        const VisitPeriod period =
            ChooseVisitPeriod(tables, {c.afterPack, c.firstNewDay, c.since, c.visitDay});
        // The problem text is streamed so a failed case shows why no range was chosen.
        EXPECT_EQ(Text(period.range), Text(c.range)) << c.name << ": " << period.problem;
        EXPECT_EQ(period.noNewRecords, c.noNewRecords) << c.name;
        // A chosen range and a problem rule each other out: the problem is empty exactly when a
        // range is expected.
        EXPECT_EQ(period.problem.empty(), c.range.has_value()) << c.name;
    }
}

TEST(VisitPeriod, ALogWithoutDatedEventsHasNoPeriod) {
    // The log has only the banner and header, and default inputs are passed.
    const VisitPeriod period = ChooseVisitPeriod(TablesOf({}), {});
    EXPECT_FALSE(period.range);
    EXPECT_NE(period.problem.find("no dated event"), std::string::npos) << period.problem;
}

} // namespace
} // namespace pelmar41
