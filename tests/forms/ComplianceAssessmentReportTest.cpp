// The Compliance Assessment report, built from small tables and read back from its .xlsx.
#include "tests/forms/FormsTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41::test {
namespace {

ReportTables TwoMonths() {
    ReportTables tables;
    tables.monthlyCounts[Month("2025-01")] = Counts({{"Test fail", 3},
                                                     {"Bypass", 1},
                                                     {"Blow Violation", 9},
                                                     {"Override", 8},
                                                     {"Lockout", 7},
                                                     {"Pass test", 60},
                                                     {"Pass retest", 5}});
    tables.monthlyCounts[Month("2025-02")] = Counts({{"Test fail", 11},
                                                     {"Retest fail", 12},
                                                     {"refusal_retest", 13},
                                                     {"Nopower", 14},
                                                     {"Remove handset", 15},
                                                     {"Bypass", 16}});
    return tables;
}

std::vector<Expected> WithCounts(const std::vector<std::string>& counts) {
    std::vector<Expected> expected = ComplianceTexts();
    for (std::size_t i = 0; i < counts.size(); ++i) {
        expected.push_back({"F" + std::to_string(18 + i), counts[i]});
    }
    return expected;
}

TEST(ComplianceAssessmentReport, ShowsTheChosenMonthsSixCountsOnTheForm) {
    const auto built = BuildAndReadBack(ReportKind::Compliance, TwoMonths(), "2025-01");
    const DumpedSheet& sheet = built->Sheet();
    EXPECT_EQ(sheet.name, "Compliance Assessment");
    // F18 "Test fail", F19..F22 the others at 0, F23 "Bypass"; F17 empty; the month label, the
    // blow violations, overrides, lockouts and passed tests nowhere.
    ExpectTextsExactly(sheet, WithCounts({"3", "0", "0", "0", "0", "1"}));
    ExpectBlocks(sheet, ComplianceBlocks());

    ExpectUsedAreaFormat(sheet, "A1:J31");
    ExpectFont(sheet, "A1:J1", true, 16);
    ExpectFont(sheet, "A2:J2", true, 14);
    ExpectFont(sheet, "A16:J16", true, 12);
    ExpectFont(sheet, "A31:J31", true, 12);
    ExpectFont(sheet, "A3:J15", false, 12);
    ExpectFont(sheet, "A17:J30", false, 12);
    ExpectGrid(sheet, "A16", "J23");
    EXPECT_FALSE(sheet.Cell("A15")->Boxed());
    EXPECT_FALSE(sheet.Cell("A24")->Boxed());
}

// Which month's counts reach the form: the chosen one, the last one when none is chosen, and 0
// for the events the month did not have.
TEST(ComplianceAssessmentReport, TheMonthsCountsAndNothingElseChange) {
    ReportTables oneLabel;
    oneLabel.monthlyCounts[Month("2025-01")] = Counts({{"Nopower", 2}});
    struct Case {
        const char* what;
        ReportTables tables;
        std::optional<std::string> month; // nothing: the month question is answered by default
        std::vector<std::string> offered;
        std::vector<std::string> counts;
    };
    const Case cases[] = {
        {"another month",
         TwoMonths(),
         "2025-02",
         {"2025-01", "2025-02"},
         {"11", "12", "13", "14", "15", "16"}},
        {"no month chosen: the last",
         TwoMonths(),
         std::nullopt,
         {"2025-01", "2025-02"},
         {"11", "12", "13", "14", "15", "16"}},
        {"events the month did not have",
         oneLabel,
         std::nullopt,
         {"2025-01"},
         {"0", "0", "0", "2", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto built = BuildAndReadBack(ReportKind::Compliance, c.tables, c.month);
        EXPECT_EQ(built->ui.offeredMonths, std::vector<std::vector<std::string>>{c.offered});
        ExpectTextsExactly(built->Sheet(), WithCounts(c.counts));
    }
}

} // namespace
} // namespace pelmar41::test
