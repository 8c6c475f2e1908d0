// The months a visit covers, from the previous upload's last record or from --since.
#include "visit/pack/VisitPeriod.h"

#include "tests/TableKeys.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/LogTextReader.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

// A log with a record on each of the given days and times, as the upload shows them: a failed
// test, or the record of the code that follows the time ("2025-02-28 12:00:00 QQ").
ReportTables TablesOf(const std::vector<std::string>& moments) {
    std::string text = "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";
    constexpr std::size_t kMomentLength = 19;
    for (const std::string& moment : moments) {
        const std::string code =
            moment.size() > kMomentLength ? moment.substr(kMomentLength + 1) : "TF";
        text += "Z" + moment.substr(0, kMomentLength) + " " + code + " 0.051% +21.5C\r\n";
    }
    return ReadLogText(text).tables;
}

MonthRange Range(std::string_view first, std::string_view last) {
    return {test::Month(first), test::Month(last)};
}

std::string Text(const std::optional<MonthRange>& range) {
    return range ? MonthText(range->first) + " to " + MonthText(range->last) : "none";
}

TEST(VisitPeriod, MonthsFromThePreviousUploadOrSince) {
    // QQ is no code of the interlock: its record is shown but not counted.
    const ReportTables tables =
        TablesOf({"2025-01-05 08:00:00", "2025-02-27 09:00:00", "2025-02-28 10:00:00",
                  "2025-02-28 12:00:00 QQ", "2025-03-02 11:00:00", "2025-04-30 12:00:00"});
    ASSERT_EQ(tables.monthlyCounts.size(), 4u);
    struct Case {
        const char* name;
        std::optional<std::string> previousLast;
        std::string since;
        std::optional<MonthRange> range;
        bool noNewRecords;
    };
    const std::vector<Case> cases = {
        {"first visit: the whole log", std::nullopt, "", Range("2025-01", "2025-04"), false},
        {"last upload ended in a month that has newer records", "2025-02-27 09:00:00", "",
         Range("2025-02", "2025-04"), false},
        {"a second later than a record of the same day", "2025-02-28 09:59:59", "",
         Range("2025-02", "2025-04"), false},
        {"last upload ended with its month", "2025-02-28 10:00:00", "", Range("2025-03", "2025-04"),
         false},
        {"an uncounted record after the last upload opens no month", "2025-02-28 11:00:00", "",
         Range("2025-03", "2025-04"), false},
        {"nothing new: the last month", "2025-04-30 12:00:00", "", Range("2025-04", "2025-04"),
         true},
        {"since overrides the last upload", "2025-02-28 10:00:00", "2025-01-20",
         Range("2025-01", "2025-04"), false},
        {"since a day within the last month", std::nullopt, "2025-04-10",
         Range("2025-04", "2025-04"), false},
        {"since before the log", std::nullopt, "2024-06-01", Range("2025-01", "2025-04"), false},
        {"since after the log", std::nullopt, "2025-05-01", std::nullopt, false},
        {"since no date", std::nullopt, "2025-02-30", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const VisitPeriod period = ChooseVisitPeriod(tables, {c.previousLast, c.since});
        EXPECT_EQ(Text(period.range), Text(c.range)) << c.name << ": " << period.problem;
        EXPECT_EQ(period.noNewRecords, c.noNewRecords) << c.name;
        EXPECT_EQ(period.problem.empty(), c.range.has_value()) << c.name;
    }
}

TEST(VisitPeriod, ALogWithoutDatedEventsHasNoPeriod) {
    const VisitPeriod period = ChooseVisitPeriod(TablesOf({}), {});
    EXPECT_FALSE(period.range);
    EXPECT_NE(period.problem.find("no dated event"), std::string::npos) << period.problem;
}

} // namespace
} // namespace pelmar41
