// The exceptional rows made again from a log's lines, one line at a time, are the rows the log
// text reader's tally holds for the same text, and the order check agrees with the rows it sorts.
#include "upload/protocol/ExceptionalRowLines.h"

#include "upload/protocol/LogLines.h"
#include "upload/protocol/LogTextReader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

struct LinesCase {
    const char* name;
    std::vector<std::string> lines;
    bool inTimeOrder = true;
};

void PrintTo(const LinesCase& test, std::ostream* out) {
    *out << test.name;
}

// The rows of the lines after the last banner, as ExceptionalRowOfLine makes them one by one.
ExceptionalEvents RowsLineByLine(const std::string& text) {
    ExceptionalEvents rows;
    ForEachLogLine(text, [&rows](std::string_view line, std::int32_t, std::size_t) {
        if (line.front() == 'A') {
            rows.clear();
        } else if (std::optional<EventRow> row = ExceptionalRowOfLine(line)) {
            rows.push_back(std::move(*row));
        }
    });
    return rows;
}

const std::vector<LinesCase> kCases = {
    {"EveryCode",
     {"A banner", "Z2025-03-14 08:15:02 TF 0.023mg/L +23.5C", "Z2025-03-14 08:15:03 RF 0.030mg/L",
      "Z2025-03-14 08:15:04 RR ", "Z2025-03-14 08:15:05 RH", "Z2025-03-14 08:15:06 BV 1",
      "Z2025-03-14 08:15:07 BP x", "Z2025-03-14 08:15:08 NP", "Z2025-03-14 08:15:09 OR y",
      "Z2025-03-14 08:15:10 LO z", "Z2025-03-14 08:15:11 PT 0.000mg/L",
      "Z2025-03-14 08:15:12 PR 0.000mg/L"}},
    {"LinesNotCounted",
     {"Z2025-02-30 08:15:02 TF 0.023mg/L", "Z2025-03-14 24:00:00 TF 0.023mg/L",
      "Z2025-03-14 08:15:02 XX 0.023mg/L", "Z2025-03-14 08:15:02 T", "Z2025-03-14",
      "Z2025-03-14 08:15:02 tf 0.023mg/L", "C header line", "something else",
      "Z2025-03-14 08:15:02 BV " + std::string(32767, 'x'),
      "Z2025-03-14 08:15:02 BV " + std::string(32768, 'x'),
      "Z2025-03-14 08:15:02 RH \xe9\xb0\x7f"}},
    {"TheLastUploadOnly",
     {"A first", "Z2025-03-14 08:15:02 TF 0.1", "A second", "Z2024-01-01 00:00:00 BV 0.2",
      "Z2024-01-01 00:00:01 LO 0.3"}},
    {"ClockSetBack",
     {"Z2025-03-14 08:15:02 TF 0.1", "Z2025-03-14 08:15:01 BV 0.2", "Z2025-03-14 08:15:03 LO"},
     false},
    {"ClockSetBackBeforeTheLastUpload",
     {"Z2025-03-14 08:15:02 TF 0.1", "Z2025-03-14 08:15:01 BV 0.2", "A banner",
      "Z2025-03-14 08:15:03 LO"}},
    {"ClockSetBackByADay", {"Z2025-03-14 00:00:00 TF 0.1", "Z2025-03-13 23:59:59 BV 0.2"}, false},
    {"OneSecondAndPassedTestsBetween",
     {"Z2025-03-14 08:15:02 TF 0.1", "Z2025-03-14 08:15:01 PT 0.0", "Z2025-03-14 08:15:02 BV 0.2",
      "Z2020-01-01 00:00:00 XX 0.0"}},
};

std::string CaseName(const testing::TestParamInfo<LinesCase>& test) {
    return test.param.name;
}

class ExceptionalRowLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(ExceptionalRowLinesTest, RowsAreTheTallysAndTheOrderIsTheirs) {
    std::string text;
    for (const std::string& line : GetParam().lines) {
        text += line + "\r\n";
    }
    const ExceptionalEvents tallied =
        ReadLogText(text, EventTally::Keep::Reports).tables.exceptionalEvents;
    ExceptionalEvents made = RowsLineByLine(text);
    ExceptionalRowOrder order;
    ForEachLogLine(
        text, [&order](std::string_view line, std::int32_t, std::size_t) { order.Line(line); });
    EXPECT_EQ(order.InTimeOrder(), GetParam().inTimeOrder);
    SortByTime(made); // the tally's rows are sorted; the order check says whether that moved any
    EXPECT_EQ(made, tallied);
}

INSTANTIATE_TEST_SUITE_P(Lines, ExceptionalRowLinesTest, testing::ValuesIn(kCases), CaseName);

// Without its text, a row has its moment and event and no data.
TEST(ExceptionalRowLinesTest, WithoutTextTheDataIsLeftEmpty) {
    const std::optional<EventRow> row =
        ExceptionalRowOfLine("Z2025-03-14 08:15:02 TF 0.023mg/L +23.5C", false);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->event, Event::TestFail);
    EXPECT_EQ(row->second, 8 * 3600 + 15 * 60 + 2);
    EXPECT_TRUE(row->data.empty());
}

} // namespace
} // namespace pelmar41
