// Where two rooms of the program read the same log, they must agree: the cover's integrity
// findings of a period against the Review window's findings of the same lines, and a record as
// the comparison names it against the review's event table row.
#include "visit/pack/VisitEvidence.h"

#include "history/compare/RecordNames.h"
#include "review/model/EventTable.h"
#include "review/model/Findings.h"
#include "upload/protocol/Calendar.h"
#include "upload/protocol/LogTextReader.h"

#include <QDate>
#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

const std::string kHead =
    "ALCOHOL INTERLOCK PELMAR41 V1.1  \r\nC INTERLOCK S/N: P41A00000012345\r\n";

std::int32_t Today() {
    const QDate today = QDate::currentDate();
    return DaysFromCivil(today.year(), today.month(), today.day());
}

std::string Line(std::string_view when, std::string_view code, std::string_view data) {
    return "Z" + std::string(when) + " " + std::string(code) + " " + std::string(data) + "\r\n";
}

struct Reviewed {
    LogTextContents contents;
    review::ReviewModel window; // as the Review window builds it (today, the gap setting)
    review::ReviewModel cover;  // as the pack builds it for the period
};

Reviewed Review(const std::string& text, const MonthRange& period) {
    Reviewed reviewed{ReadLogText(text), {}, {}};
    const auto tables = std::make_shared<const ReportTables>(reviewed.contents.tables);
    const std::int32_t offset = reviewed.contents.uploadFirstLine - 1;
    reviewed.window = review::BuildReview(tables, review::ReviewSettings{3, Today(), offset});
    review::ReviewSettings settings{3, Today(), offset};
    const auto lines = PeriodLines(reviewed.contents.tables.eventLog, offset, period);
    settings.firstFindingLine = lines ? lines->first : INT32_MAX;
    settings.lastFindingLine = lines ? lines->second : INT32_MIN;
    reviewed.cover = review::BuildReview(tables, settings);
    return reviewed;
}

MonthRange March() {
    return {CalendarMonth::Of(2025, 3), CalendarMonth::Of(2025, 3)};
}

// A log with findings before the period and in it (a record twice, a gap, a damaged reading, a
// date tomorrow): the cover's are exactly the window's on the period's lines.
TEST(VisitEvidenceTest, TheCoversFindingsAreTheReviewWindowsOfThePeriod) {
    const QDate tomorrow = QDate::currentDate().addDays(1);
    std::string text = kHead;
    text += Line("2025-01-05 08:00:00", "PT", "0.000% +20.0C");
    text += Line("2025-01-05 08:00:00", "PT", "0.000% +20.0C"); // twice, before the period
    text += Line("2025-03-01 08:00:00", "PT", "0.000% +20.0C"); // after a gap
    text += Line("2025-03-02 08:00:00", "TF", "?.???% +20.0C"); // damaged
    text += Line("2025-03-02 08:00:00", "TF", "?.???% +20.0C");
    text += Line("2025-03-10 08:00:00", "PT", "0.000% +20.0C"); // after a gap of 8 days
    text +=
        Line(tomorrow.toString("yyyy-MM-dd").toStdString() + " 09:00:00", "PT", "0.000% +20.0C");
    text += Line("2025-03-11 08:00:00", "PT", "0.000% +20.0C");
    const Reviewed reviewed = Review(text, March());
    const auto lines = PeriodLines(reviewed.contents.tables.eventLog,
                                   reviewed.contents.uploadFirstLine - 1, March());
    ASSERT_TRUE(lines);
    std::vector<review::Finding> windowOfPeriod;
    for (const review::Finding& finding : reviewed.window.findings) {
        if (finding.line >= lines->first && finding.line <= lines->second) {
            windowOfPeriod.push_back(finding);
        }
    }
    ASSERT_FALSE(windowOfPeriod.empty());
    EXPECT_EQ(reviewed.cover.findings, windowOfPeriod);
    // The record dated tomorrow is a finding of both.
    EXPECT_TRUE(std::any_of(windowOfPeriod.begin(), windowOfPeriod.end(), [](const auto& f) {
        return f.kind == review::FindingKind::OutOfRange;
    }));
}

// More than a thousand damaged records before the period fold into one finding dated there;
// the period's own damaged records are still counted on the cover.
TEST(VisitEvidenceTest, FoldingFindingsBeforeThePeriodHidesNoneOfIt) {
    std::string text = kHead;
    for (int i = 0; i < 1200; ++i) {
        const int minute = i % 1440;
        char when[32];
        std::snprintf(when, sizeof when, "2025-01-%02d %02d:%02d:00", 1 + i / 1440, minute / 60,
                      minute % 60);
        text += Line(when, "TF", "?.???% +20.0C");
    }
    text += Line("2025-03-01 08:00:00", "PT", "0.000% +20.0C");
    text += Line("2025-03-01 09:00:00", "TF", "?.???% +20.0C");
    text += Line("2025-03-01 10:00:00", "TF", "?.???% +20.0C");
    text += Line("2025-03-01 11:00:00", "TF", "?.???% +20.0C");
    const Reviewed reviewed = Review(text, March());
    const std::vector<std::string> cover = PeriodFindingLines(reviewed.cover, 5);
    ASSERT_FALSE(cover.empty());
    EXPECT_EQ(cover.front(), "Damaged record: 3 records");
    EXPECT_NE(cover.front(), "No integrity findings.");
}

// The comparison names a record with the same date, time, event, reading and temperature as the
// review's event table shows for its line.
TEST(VisitEvidenceTest, TheComparisonReadsARecordAsTheReviewDoes) {
    std::string text = kHead;
    text += Line("2025-03-01 08:00:00", "PT", "0.000% +20.0C");
    text += Line("2025-03-01 09:00:00", "TF", "0.046g/L +68.0F");
    text += Line("2025-03-01 10:00:00", "LO", "0.023mg/L -5.5C");
    text += Line("2025-03-01 11:00:00", "TF", "?.???% +20.0C");
    text += Line("2025-03-01 12:00:00", "RR", "0.000mg/100mL +20.0C");
    const Reviewed reviewed = Review(text, March());
    const ParsedLog parsed = ParseLogText(text);
    ASSERT_EQ(parsed.records.size(), 5u);
    const auto& events = reviewed.window.Log().events;
    ASSERT_EQ(events.size(), parsed.records.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto cell = [&](review::Column column) {
            return review::CellText(reviewed.window, static_cast<std::uint32_t>(i), column);
        };
        EXPECT_EQ(std::stoi(cell(review::Column::Line)), parsed.records[i].line);
        std::string row = cell(review::Column::Date) + " " + cell(review::Column::Time) + " " +
                          cell(review::Column::Type);
        for (const review::Column column : {review::Column::Reading, review::Column::Temperature}) {
            if (const std::string value = cell(column); !value.empty()) {
                row += " " + value;
            }
        }
        EXPECT_EQ(RecordText(parsed.records[i], text), row) << "record " << i + 1;
    }
}

} // namespace
} // namespace pelmar41
