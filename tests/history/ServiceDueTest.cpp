// The due list worked out against a fixed day: never visited, visited within the interval,
// overdue, an interval set per interlock or per office, due exactly today, and the --within bound.
#include "history/catalogue/ServiceDue.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using std::chrono::sys_days;

sys_days Day(const char* text) {
    return *DayOfText(text);
}

const sys_days kToday = Day("2026-03-15");

struct DueCase {
    const char* name;
    const char* firstUpload;
    const char* lastVisit; // "" never visited
    std::optional<int> interlockDays;
    std::optional<int> officeDays;
    const char* dueDate;
    int daysLeft;
    DueState state;
    const char* said;
};

void PrintTo(const DueCase& c, std::ostream* out) {
    *out << c.name;
}

ServiceFacts FactsOf(const DueCase& c) {
    ServiceFacts facts;
    facts.serialNo = c.name;
    facts.firstUpload = Day(c.firstUpload);
    if (*c.lastVisit != '\0') {
        facts.lastVisit = Day(c.lastVisit);
    }
    facts.intervalDays = c.interlockDays;
    return facts;
}

class DueDate : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueDate, FollowsFromTheLastVisitAndTheIntervalThatApplies) {
    const DueCase& c = GetParam();
    const ServiceDue due = DueOf(FactsOf(c), kToday, c.officeDays);
    EXPECT_EQ(DayText(due.dueDate), c.dueDate);
    EXPECT_EQ(due.daysLeft, c.daysLeft);
    EXPECT_EQ(due.state, c.state);
    EXPECT_EQ(DueStateText(due), c.said);
    EXPECT_EQ(LastVisitText(due),
              *c.lastVisit == '\0' ? std::string("never visited") : std::string(c.lastVisit));
}

const DueCase kDueCases[] = {
    // Never visited: due one interval after it was first seen.
    {"NeverVisited",
     "2026-02-01",
     "",
     {},
     {},
     "2026-03-03",
     -12,
     DueState::Overdue,
     "overdue by 12 days"},
    {"NeverVisitedFirstSeenLately",
     "2026-03-10",
     "",
     {},
     {},
     "2026-04-09",
     25,
     DueState::DueSoon,
     "due in 25 days"},
    // The last visit counts, not the first upload.
    {"VisitedWithinTheInterval",
     "2025-01-01",
     "2026-03-01",
     {},
     {},
     "2026-03-31",
     16,
     DueState::DueSoon,
     "due in 16 days"},
    {"Overdue",
     "2025-01-01",
     "2026-01-10",
     {},
     {},
     "2026-02-09",
     -34,
     DueState::Overdue,
     "overdue by 34 days"},
    {"OverdueByOneDay",
     "2025-01-01",
     "2026-02-12",
     {},
     {},
     "2026-03-14",
     -1,
     DueState::Overdue,
     "overdue by 1 day"},
    {"DueExactlyToday",
     "2025-01-01",
     "2026-02-13",
     {},
     {},
     "2026-03-15",
     0,
     DueState::DueToday,
     "due today"},
    {"DueTomorrow",
     "2025-01-01",
     "2026-02-14",
     {},
     {},
     "2026-03-16",
     1,
     DueState::DueSoon,
     "due in 1 day"},
    // The interlock's own interval comes before its office's, which comes before the default.
    {"IntervalSetPerInterlock",
     "2025-01-01",
     "2026-03-01",
     10,
     {},
     "2026-03-11",
     -4,
     DueState::Overdue,
     "overdue by 4 days"},
    {"OfficeInterval",
     "2025-01-01",
     "2026-01-20",
     {},
     60,
     "2026-03-21",
     6,
     DueState::DueSoon,
     "due in 6 days"},
    {"InterlockIntervalBeforeOffice", "2025-01-01", "2026-01-20", 90, 60, "2026-04-20", 36,
     DueState::DueSoon, "due in 36 days"},
    // Across a leap day.
    {"AcrossALeapDay",
     "2023-01-01",
     "2024-02-20",
     {},
     {},
     "2024-03-21",
     -724,
     DueState::Overdue,
     "overdue by 724 days"},
};

INSTANTIATE_TEST_SUITE_P(History, DueDate, ::testing::ValuesIn(kDueCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The list: overdue first (the most overdue at the top), then due by date; --within bounds it,
// today's and the bound's own day included.
struct WithinCase {
    const char* name;
    int within;
    std::vector<std::string> listed;
};

void PrintTo(const WithinCase& c, std::ostream* out) {
    *out << c.name;
}

class DueListWithin : public ::testing::TestWithParam<WithinCase> {};

TEST_P(DueListWithin, ListsTheOverdueFirstThenThoseDueWithinTheBound) {
    const std::vector<ServiceFacts> interlocks = {
        FactsOf(kDueCases[2]), // VisitedWithinTheInterval: in 16 days
        FactsOf(kDueCases[5]), // DueExactlyToday
        FactsOf(kDueCases[3]), // Overdue by 34
        FactsOf(kDueCases[6]), // DueTomorrow
        FactsOf(kDueCases[0]), // NeverVisited: overdue by 12
    };
    std::vector<std::string> listed;
    for (const ServiceDue& due : DueList(interlocks, kToday, GetParam().within)) {
        listed.push_back(due.serialNo);
    }
    EXPECT_EQ(listed, GetParam().listed);
}

const WithinCase kWithinCases[] = {
    {"WithinNoDays", 0, {"Overdue", "NeverVisited", "DueExactlyToday"}},
    {"WithinOneDay", 1, {"Overdue", "NeverVisited", "DueExactlyToday", "DueTomorrow"}},
    {"WithinFifteenDays", 15, {"Overdue", "NeverVisited", "DueExactlyToday", "DueTomorrow"}},
    {"WithinSixteenDays",
     16,
     {"Overdue", "NeverVisited", "DueExactlyToday", "DueTomorrow", "VisitedWithinTheInterval"}},
};

INSTANTIATE_TEST_SUITE_P(History, DueListWithin, ::testing::ValuesIn(kWithinCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Interlocks due on the same day are listed by serial number, whatever order they come in.
TEST(DueList, TiesGoBySerialNumber) {
    ServiceFacts b{"B2", Day("2026-02-01"), std::nullopt, std::nullopt, "Bea", std::nullopt};
    ServiceFacts a{"A9", Day("2026-02-01"), std::nullopt, std::nullopt, "", std::nullopt};
    const auto list = DueList({b, a}, kToday, kDefaultDueWithinDays);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].serialNo, "A9");
    EXPECT_EQ(list[1].serialNo, "B2");
    EXPECT_EQ(list[1].driver, "Bea");
}

TEST(DayOfText, ReadsADateAndRefusesWhatIsNone) {
    EXPECT_EQ(DayText(Day("2026-03-15T10:20:30Z")), "2026-03-15");
    EXPECT_EQ(DayText(Day("2024-02-29")), "2024-02-29");
    for (const char* bad : {"2025-02-29", "2026-13-01", "2026-3-15", "15/03/2026", "", "2026-03-1",
                            "2026-03-1X", "2026-03-150"}) {
        EXPECT_FALSE(DayOfText(bad).has_value()) << bad;
    }
}

} // namespace
} // namespace pelmar41
