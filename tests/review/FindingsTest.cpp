/*
 * Tests how the review turns event lines into integrity findings: the kind, the log line and a
 * part of the evidence of each, in order. Each case builds log text with the test helpers, reviews
 * it with ReviewOf and compares the findings one by one. Further tests cover grouping a run of
 * findings of one kind, the gap length taken from the settings, and line numbers counted from the
 * start of a text that holds two uploads. The last test passes a stream with one shortened record
 * through BlockFramer and checks where the review reports the dropped bytes.
 */
#include "review/model/Findings.h"

#include "ReviewLog.h"
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/BufferByteSource.h"
#include "upload/protocol/EventLogBuilder.h"
#include "upload/protocol/ShownText.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using review::Finding;
using review::FindingKind;
using test::EventLine;
using test::LogText;
using test::ReviewOf;

// One expected finding. Its evidence is matched by substring, so only the quoted part of the
// wording is fixed.
struct Expected {
    FindingKind kind;
    std::int32_t line;
    std::string_view evidencePart; // found in the evidence
};

// The line without the byte at `at`, as a download that dropped it shows it.
std::string WithoutByte(std::string line, std::size_t at) {
    // Erasing shifts every later byte left. Dropping index 10 of "Z2025-03-14 08:01:00" gives
    // "Z2025-03-1 08:01:00", and dropping index 15 gives "08:1:00".
    line.erase(at, 1);
    return line;
}

// The line with the byte at `at` replaced, as a noisy line shows it.
std::string WithByte(std::string line, std::size_t at, char byte) {
    // at() throws std::out_of_range for a position past the end instead of writing outside the
    // string.
    line.at(at) = byte;
    return line;
}

// A named case: the log lines, and the findings they must give, in order.
struct FindingCase {
    std::string_view name;
    std::vector<std::string> lines; // event lines; the first is line 3 of the log
    std::vector<Expected> expected;
};

// Lines 3, 4, ... of the log hold the cases' lines.
const std::vector<FindingCase>& Cases() {
    static const std::vector<FindingCase> cases = {
        {"none: ordered records within three days, equal times, a new year",
         {EventLine("2025-12-31 23:00:00", "PT"), EventLine("2025-12-31 23:00:00", "TF"),
          EventLine("2026-01-03 23:00:00", "PR")},
         {}},
        {"clock set back",
         {EventLine("2025-03-14 09:00:00", "PT"), EventLine("2025-03-14 08:00:00", "TF"),
          EventLine("2025-03-14 08:30:00", "PR")},
         {{FindingKind::ClockSetBack, 4,
           "2025-03-14 08:00:00 follows 2025-03-14 09:00:00 on line 3"}}},
        {"the same record twice, apart and next to each other",
         {EventLine("2025-03-14 09:00:00", "PT"), EventLine("2025-03-14 09:00:01", "TF"),
          EventLine("2025-03-14 09:00:01", "TF"), EventLine("2025-03-14 09:00:00", "PT"),
          EventLine("2025-03-14 09:00:01", "TF", "0.024mg/L +23.5C")},
         {{FindingKind::Duplicate, 5, "same record as line 4"},
          {FindingKind::ClockSetBack, 6, "on line 5"},
          {FindingKind::Duplicate, 6, "same record as line 3"}}},
        {"a gap of more than three days, and one of exactly three",
         {EventLine("2025-03-01 10:00:00", "PT"), EventLine("2025-03-04 10:00:00", "PT"),
          EventLine("2025-03-07 10:00:01", "PT")},
         {{FindingKind::Gap, 5,
           "no record for 3 days 0 h 0 min, from 2025-03-04 10:00:00 (line 4)"}}},
        {"damaged records",
         {EventLine("2025-03-14 08:00:00", "PT", "?.???mg/L +23.5C"),
          EventLine("2025-03-14 08:01:00", "XX"), EventLine("2025-02-30 08:02:00", "TF"),
          EventLine("2025-03-14 25:00:00", "TF"), "some other line"},
         {{FindingKind::Damaged, 3, "bytes replaced by '?'"},
          {FindingKind::Damaged, 4, "unknown event code \"XX\""},
          {FindingKind::Damaged, 5, "not a real date and time"},
          {FindingKind::Damaged, 6, "not a real date and time"},
          {FindingKind::Damaged, 7, "line not recognised: \"some other line\""}}},
        {"a byte dropped from the date or the time names that field, not the code",
         {WithoutByte(EventLine("2025-03-14 08:01:00", "PT"), 10),
          WithoutByte(EventLine("2025-03-14 08:01:00", "PT"), 15)},
         {{FindingKind::Damaged, 3, "the date is damaged: \"Z2025-03-1 08:01:00"},
          {FindingKind::Damaged, 4, "the time is damaged: \"Z2025-03-14 08:1:00"}}},
        {"a separator of the record text that is not one leaves the record uncounted and said",
         {WithByte(EventLine("2025-03-14 08:01:00", "PT"), 20, '_')},
         {{FindingKind::Damaged, 3, "not a real date and time: \"Z2025-03-14 08:01:00_PT"}}},
        {"dates outside the device's years and after the review",
         {EventLine("1999-12-31 08:00:00", "PT"), EventLine("2025-03-14 08:00:00", "PT"),
          EventLine("2100-01-01 08:00:00", "PT"), EventLine("2025-03-14 08:10:00", "PT"),
          EventLine("2026-06-02 08:00:00", "PT")},
         {{FindingKind::OutOfRange, 3, "dated 1999-12-31, outside the years 2000 to 2099"},
          {FindingKind::OutOfRange, 5, "dated 2100-01-01"},
          {FindingKind::OutOfRange, 7, "dated 2026-06-02, later than 2026-06-01"}}},
        {"none: the last second of the last plausible day",
         {EventLine("2026-06-01 23:59:59", "PT")},
         {}},
    };
    // Returns a reference to the static, so the cases outlive every call.
    return cases;
}

// Each case is reviewed as a log of its own. The count is asserted first, so indexing by i below
// stays in range.
TEST(ReviewFindings, EachFindingWithItsLineAndEvidence) {
    review::ReviewSettings settings;
    // The last plausible day is fixed, so 2026-06-02 is out of range while 23:59:59 on 2026-06-01
    // is not.
    settings.lastPlausibleDay = DaysFromCivil(2026, 6, 1);
    for (const FindingCase& c : Cases()) {
        const review::ReviewModel model = ReviewOf(LogText(c.lines), settings);
        // On a count mismatch, every finding found is printed to show what came instead.
        ASSERT_EQ(model.findings.size(), c.expected.size()) << c.name << "\n"
                                                            << review::FindingsText(model.findings);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Finding& found = model.findings[i];
            EXPECT_EQ(found.kind, c.expected[i].kind) << c.name << ": " << found.evidence;
            EXPECT_EQ(found.line, c.expected[i].line) << c.name << ": " << found.evidence;
            EXPECT_NE(found.evidence.find(c.expected[i].evidencePart), std::string::npos)
                << c.name << ": " << found.evidence;
        }
    }
}

// A log running into 2039 has a finding per record: the window shows each run of one kind once.
TEST(ReviewFindings, ConsecutiveFindingsOfOneKindAreGrouped) {
    using review::FindingGroup;
    const std::vector<Finding> findings = {
        {FindingKind::Gap, 5, "no record for 4 days"},
        {FindingKind::OutOfRange, 120, "dated 2039-01-01, later than 2026-06-01"},
        {FindingKind::OutOfRange, 121, "dated 2039-01-02, later than 2026-06-01"},
        {FindingKind::OutOfRange, 4500, "dated 2039-12-31, later than 2026-06-01"},
        {FindingKind::Damaged, 4501, "the date is damaged"},
        {FindingKind::OutOfRange, 4502, "dated 2040-01-01, later than 2026-06-01"},
    };
    const std::vector<FindingGroup> groups = review::GroupFindings(findings);
    // Each group holds the kind, its first and last line, its count, and the evidence of its first
    // finding.
    const std::vector<FindingGroup> expected = {
        {FindingKind::Gap, 5, 5, 1, "no record for 4 days"},
        {FindingKind::OutOfRange, 120, 4500, 3, "dated 2039-01-01, later than 2026-06-01"},
        {FindingKind::Damaged, 4501, 4501, 1, "the date is damaged"},
        {FindingKind::OutOfRange, 4502, 4502, 1, "dated 2040-01-01, later than 2026-06-01"},
    };
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(review::FindingGroupText(groups[0]), "line 5: Gap: no record for 4 days");
    // A group of several shows the line range with thousands separators, the count of records and
    // the first evidence only.
    EXPECT_EQ(review::FindingGroupText(groups[1]),
              "lines 120 to 4,500: Date out of range (3 records), the first: dated 2039-01-01, "
              "later than 2026-06-01");
    // No findings give no groups.
    EXPECT_TRUE(review::GroupFindings({}).empty());
    EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
    EXPECT_EQ(GroupedNumber(999), "999");
}

// A pause of one day and one second is no gap with default settings, but it is one once gapDays is
// 1.
TEST(ReviewFindings, GapLengthComesFromTheSettings) {
    const std::string text =
        LogText({EventLine("2025-03-01 10:00:00", "PT"), EventLine("2025-03-02 10:00:01", "PT")});
    EXPECT_TRUE(ReviewOf(text).findings.empty());
    review::ReviewSettings settings;
    settings.gapDays = 1;
    const auto findings = ReviewOf(text, settings).findings;
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_EQ(findings[0].kind, FindingKind::Gap);
}

TEST(ReviewFindings, LinesCountFromTheStartOfTheWholeText) {
    // A text with two uploads: the review covers the last, at the lines the main window shows.
    const std::string first = LogText({EventLine("2025-03-14 09:00:00", "PT")});
    const std::string second = LogText(
        {EventLine("2025-04-14 09:00:00", "PT"), EventLine("2025-04-14 08:00:00", "PT"), "stray"});
    const review::ReviewModel model = ReviewOf(first + second);
    ASSERT_EQ(model.findings.size(), 2U) << review::FindingsText(model.findings);
    EXPECT_EQ(model.findings[0].line, 7);
    EXPECT_NE(model.findings[0].evidence.find("on line 6"), std::string::npos);
    EXPECT_EQ(model.findings[1].line, 8);
}

// A good record line is 39 bytes including its newline. Erasing byte 10 leaves 38.
TEST(ReviewFindings, BytesLostOnTheLineAreFoundWhereTheDownloadResumed) {
    // A record that lost a byte: it swallows the next record's 'Z', which starts the block
    // after; the framer drops the bytes before the next 'Z'.
    const std::string good = "Z2025-03-14 08:15:02 PT  0.0456+23.5  \n";
    std::string lost = good;
    lost.erase(10, 1);
    StringLogSink sink;
    // The framer writes what it frames to the sink and reads readings in mg/L and temperatures in
    // C.
    BlockFramer framer(sink, ParseDisplayUnits("mg/L", "C"));
    const std::string banner = test::kBannerLine + "\r\n";
    // The banner is handed over as the identification block before any stream block is read.
    framer.AppendIdentificationBlock(
        std::span(reinterpret_cast<const std::uint8_t*>(banner.data()), banner.size()));
    BufferByteSource source;
    const std::string header = test::kHeaderLine + "\r\n";
    // The blocks queue in this order: header, good, shortened, good, good.
    for (const std::string& block : {header, good, lost, good, good}) {
        source.Append(std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
    }
    // Reads block after block. The loop ends only when a read ends with PortDead.
    while (framer.ReadNextBlock(source).end != ReadEnd::PortDead) {
    }
    // The tallied tables are shared as const with the review, which uses default settings.
    const ReportTables tables = framer.Tally().Tables();
    ASSERT_EQ(tables.eventLog.droppedBytes.size(), 1U);
    const review::ReviewModel model =
        review::BuildReview(std::make_shared<const ReportTables>(tables), {});
    // Collects the lines of findings about bytes that formed no record.
    std::vector<std::int32_t> dropped;
    for (const Finding& finding : model.findings) {
        if (finding.evidence.find("formed no record") != std::string::npos) {
            dropped.push_back(finding.line);
        }
    }
    // Banner and header on lines 1 and 2, the records on 3, 4 (the damaged one) and 5.
    EXPECT_EQ(dropped, std::vector<std::int32_t>({4}));
    // 38 bytes are counted as dropped, one fewer than a whole good record line.
    EXPECT_EQ(tables.eventLog.droppedBytes[0].count, 38);
    EXPECT_EQ(tables.eventLog.events.back().line, 5);
}

} // namespace
} // namespace pelmar41
