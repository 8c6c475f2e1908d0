// A log of nothing but damage keeps a few hundred lines of it as evidence and counts the rest:
// the review's memory does not grow with the damage, and its findings say how much was left out.
#include "ReviewLog.h"
#include "review/model/ReviewText.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

using review::Finding;
using review::FindingKind;
using test::EventLine;
using test::LogText;
using test::ReviewOf;

std::vector<const Finding*> FindingsOf(const review::ReviewModel& model, FindingKind kind) {
    std::vector<const Finding*> found;
    for (const Finding& finding : model.findings) {
        if (finding.kind == kind) {
            found.push_back(&finding);
        }
    }
    return found;
}

TEST(DamageKept, EvidenceOfAFewHundredLinesOfEachKindTheRestCounted) {
    // Lines 3 to 1002: event lines that are no record; 1003 to 2002: lines of no kind.
    std::vector<std::string> lines(1000, "Z");
    lines.resize(2000, "no record here");
    const review::ReviewModel model = ReviewOf(LogText(lines));
    const EventLog& log = model.Log();
    constexpr std::size_t kept = EventLog::kMostDamageKept;
    ASSERT_EQ(log.events.size(), kept);
    EXPECT_EQ(log.events.back().line, static_cast<std::int32_t>(2 + kept));
    ASSERT_EQ(log.unrecognisedLines.size(), kept);
    EXPECT_EQ(log.unrecognisedLines.back().line, static_cast<std::int32_t>(1002 + kept));
    EXPECT_EQ(log.linesNotKept, static_cast<std::int32_t>(2000 - 2 * kept));
    EXPECT_EQ(log.firstLineNotKept, static_cast<std::int32_t>(3 + kept));
    // The counts are of every line.
    EXPECT_EQ(model.tables->recordCount, 1000);
    EXPECT_EQ(model.tables->uncountedCount, 1000);

    const std::vector<const Finding*> damaged = FindingsOf(model, FindingKind::Damaged);
    ASSERT_EQ(damaged.size(), 2 * kept + 1);
    const auto summary = std::find_if(damaged.begin(), damaged.end(), [](const Finding* f) {
        return f->evidence.find("not listed") != std::string::npos;
    });
    ASSERT_NE(summary, damaged.end());
    EXPECT_EQ((*summary)->line, static_cast<std::int32_t>(3 + kept));
    EXPECT_EQ((*summary)->evidence, "1400 more of this kind from this line on, not listed");
    const std::string text = review::ReviewText(model, "S");
    EXPECT_NE(text.find("Event records: 1000, not counted: 1000"), std::string::npos);
    EXPECT_NE(text.find("line 303: Damaged record: 1400 more of this kind from this line on, "
                        "not listed\n"),
              std::string::npos);
}

// Findings of one kind past the first thousand are counted, not listed, whatever their cause.
TEST(DamageKept, FindingsOfOneKindPastAThousandAreCounted) {
    // 1,100 copies of one record on lines 3 to 1102: 1,099 duplicates, the first on line 4.
    const std::vector<std::string> lines(1100, EventLine("2025-01-06 22:10:00", "TF"));
    const review::ReviewModel model = ReviewOf(LogText(lines));
    EXPECT_EQ(model.Log().events.size(), 1100U) << "counted records are all kept";
    const std::vector<const Finding*> duplicates = FindingsOf(model, FindingKind::Duplicate);
    ASSERT_EQ(duplicates.size(), 1001U);
    EXPECT_EQ(duplicates.front()->line, 4);
    EXPECT_EQ(duplicates[999]->line, 1003);
    EXPECT_EQ(duplicates.back()->line, 1004);
    EXPECT_EQ(duplicates.back()->evidence, "99 more of this kind from this line on, not listed");
}

} // namespace
} // namespace pelmar41
