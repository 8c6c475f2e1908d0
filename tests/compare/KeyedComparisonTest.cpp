// The comparison of two logs held keyed (a record's date, time, code and place, the rest read back
// from its line) says exactly what the comparison of their parsed records says, on logs where the
// keys alone cannot tell: readings shown in other units, damaged fields, records at the same
// moment with another content, undated records, older uploads in the same text, other line ends
// and stretches past the search's bound.
#include "history/compare/ComparisonText.h"
#include "history/compare/KeyedLog.h"
#include "history/compare/RecordNames.h"
#include "history/compare/UploadComparison.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

// Every log built here starts with these two header lines, so its first record stands on the third
// line; a case that joins two logs repeats them mid-text.
const std::string kHead =
    "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";

// The event line of minute n after 2025-11-01 00:00, with its code, reading and temperature.
std::string Line(int n, std::string_view code = "PT", std::string_view data = "0.000% +20.0C") {
    std::array<char, 64> line{};
    // Only the date and time go through the 64-byte buffer; for example, n = 1500 gives day 1 +
    // 1500/1440 = 2, hour 1500/60 % 24 = 1 and minute 0, so "Z2025-11-02 01:00:00 ".
    std::snprintf(line.data(), line.size(), "Z2025-11-%02d %02d:%02d:00 ", 1 + n / 1440,
                  n / 60 % 24, n % 60);
    // The code and the data are appended outside the buffer, so their length is not bounded by it;
    // an empty data string leaves the line ending in "PT ".
    return std::string(line.data()).append(code).append(" ").append(data);
}

// Each line, the last one included, is followed by the given end, so a case can use "\n" where the
// device writes "\r\n".
std::string Log(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string text = kHead;
    for (const std::string& line : lines) {
        text.append(line).append(end);
    }
    return text;
}

std::vector<std::string> Minutes(int first, int last) {
    std::vector<std::string> lines;
    for (int n = first; n <= last; ++n) {
        lines.push_back(Line(n));
    }
    return lines;
}

// The lines arrive by value, so the caller's vector keeps its order; reversing thousands of lines
// leaves the order far from the previous upload's.
std::vector<std::string> Reversed(std::vector<std::string> lines) {
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// The lines of b follow those of a, which is taken by value and returned.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The name also becomes the test's name, so it holds only letters, digits and underscores.
struct Case {
    std::string_view name;
    std::string previous;
    std::string current;
};
// A failing case is shown by its name rather than by the two whole log texts.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The list is rebuilt on each call, once for the parameterised suite and once for the check that
// the cases cover every kind.
std::vector<Case> Cases() {
    return {
        {"identical", Log(Minutes(0, 20)), Log(Minutes(0, 20))},
        {"missing_changed_inserted_and_new",
         Log({Line(1), Line(2), Line(3), Line(4, "TF", "0.045% +20.0C"), Line(6)}),
         Log({Line(1), Line(3), Line(4, "PT", "0.001% +20.0C"), Line(5), Line(6), Line(7)})},
        {"readings_shown_in_other_units",
         Log({Line(1, "PT", "0.005% +20.0C"), Line(2, "PT", "0.046g/L +20.0C"),
              Line(3, "PT", "0.046g/L +20.0C")}),
         Log({Line(1, "PT", "0.046g/L +20.0C"), Line(2, "PT", "0.023mg/L +20.0C"),
              Line(3, "PT", "0.024mg/L +20.0C"), Line(4)})},
        {"temperatures_in_fahrenheit_and_none",
         Log({Line(1, "PT", "0.000% +20.0C"), Line(2, "PT", "0.000% +20.0C"), Line(3)}),
         Log({Line(1, "PT", "0.000% +68.0F"), Line(2, "PT", "0.000% +69.0F"), Line(3, "PT", "")})},
        {"damaged_fields",
         Log({Line(1, "PT", "0.0?0% +20.0C"), Line(2, "PT", "0.000% +2?.0C"), Line(3)}),
         Log({Line(1, "PT", "0.0?0% +20.0C"), Line(2, "PT", "0.000% +2!.0C"), Line(3)})},
        {"undated_and_unknown_codes",
         Log({"Z2025-11-31 00:00:00 PT 0.000% +20.0C", "Z2025-1x-01 00:00:00 PT 0.000% +20.0C",
              Line(5, "Q?"), Line(6)}),
         Log({"Z2025-11-31 00:00:00 PT 0.000% +20.0C", "Z2025-1y-01 00:00:00 PT 0.000% +20.0C",
              Line(5, "Q?"), Line(6), "Z2025-11-31 00:00:00 PT 0.000% +20.0C"})},
        {"an_older_upload_in_the_same_text", Log(Minutes(100, 110)) + Log(Minutes(0, 5)),
         Log(Joined(Minutes(0, 5), Minutes(7, 9)))},
        {"other_line_ends", Log(Minutes(0, 9), "\n"), Log(Joined(Minutes(0, 4), Minutes(6, 12)))},
        {"the_clock_set_back", Log(Minutes(10, 12)),
         Log(Joined(Minutes(10, 13), {Line(5), Line(6), Line(14)}))},
        {"a_cleared_memory", Log(Minutes(0, 3)), Log(Minutes(20, 22))},
        {"a_restarted_log", Log(Minutes(10, 12)), Log(Minutes(1, 2))},
        {"past_the_search_bound", Log(Minutes(0, 2999)),
         Log(Joined(Reversed(Minutes(0, 2999)), Minutes(3000, 3004)))},
        {"past_the_search_bound_with_some_changed", Log(Minutes(0, 4999)),
         Log(Joined(Joined(Minutes(0, 999), Reversed(Minutes(1000, 3999))),
                    Joined({Line(4000, "TF")}, Minutes(4001, 4999))))},
    };
}

class KeyedComparisonTest : public testing::TestWithParam<Case> {};

TEST_P(KeyedComparisonTest, SaysWhatTheComparisonOfParsedRecordsSays) {
    const Case& c = GetParam();
    const ParsedLog previous = ParseLogText(c.previous);
    const ParsedLog current = ParseLogText(c.current);
    const KeyedLog previousKeyed = KeyLogText(c.previous);
    const KeyedLog currentKeyed = KeyLogText(c.current);
    // A differing record count or serial number stops the case before the comparisons, whose
    // results would differ for that reason alone.
    ASSERT_EQ(previousKeyed.records.size(), previous.records.size());
    ASSERT_EQ(currentKeyed.serialNo, current.serialNo);

    const UploadComparison whole = CompareUploads(previous.records, current.records);
    // The keyed log is compared through its own overload, without its records being parsed in
    // full.
    const UploadComparison keyed = CompareUploads(previousKeyed, currentKeyed);
    EXPECT_EQ(keyed.records, whole.records);
    EXPECT_EQ(keyed.inBoth, whole.inBoth);
    EXPECT_EQ(keyed.searchesStopped, whole.searchesStopped);
    EXPECT_EQ(keyed.notFound, whole.notFound);
    // Both summaries get the same upload date, so any difference between the texts comes from the
    // comparisons alone.
    EXPECT_EQ(ComparisonSummary(keyed, "2025-11-03"), ComparisonSummary(whole, "2025-11-03"));
    // The keyed side builds each upload from its keyed log, while the parsed side passes the raw
    // text with its records; the record texts in both descriptions must read alike.
    EXPECT_EQ(
        DescribeComparison(keyed, ComparedUpload(previousKeyed), ComparedUpload(currentKeyed)),
        DescribeComparison(whole, {c.previous, previous.records}, {c.current, current.records}));
}

INSTANTIATE_TEST_SUITE_P(Logs, KeyedComparisonTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             // The test's name is the case's name, so a failure points to the kind
                             // of log that broke the agreement.
                             return std::string(param.param.name);
                         });

// The cases are not all alike: between them they find each kind of item, and a search that gave
// up, so that the agreement above covers every way of the comparison.
TEST(KeyedComparisonCasesTest, FindEveryKindOfItem) {
    // There is one flag for each kind, all false at first; a kind is marked once any case counts
    // at least one record of it.
    std::array<bool, kComparisonItemKinds> found{};
    bool searchStopped = false;
    for (const Case& c : Cases()) {
        const UploadComparison comparison =
            CompareUploads(KeyLogText(c.previous), KeyLogText(c.current));
        for (std::size_t k = 0; k < kComparisonItemKinds; ++k) {
            found[k] = found[k] || comparison.records[k] > 0;
        }
        // At least one case must stop a search, so the agreement on searchesStopped is tested on a
        // count other than zero.
        searchStopped = searchStopped || comparison.searchesStopped > 0;
    }
    for (std::size_t k = 0; k < kComparisonItemKinds; ++k) {
        // A failure names the kind that no case produced.
        EXPECT_TRUE(found[k]) << NameOf(static_cast<ComparisonItemKind>(k));
    }
    EXPECT_TRUE(searchStopped);
}

} // namespace
} // namespace pelmar41
