// The charts' scales: round ticks, time ticks at month starts that never repeat a label, and a
// readings scale that a few self-test readings far above the rest do not flatten.
#include "review/charts/ChartScales.h"

#include "ReviewLog.h"
#include "review/charts/ReviewCharts.h"

#include <QCategoryAxis>
#include <QDateTime>
#include <QLineSeries>
#include <QSet>
#include <QValueAxis>
#include <cmath>
#include <gtest/gtest.h>

namespace pelmar41::test {
namespace {

using namespace review;

// NiceScaleFor must return a top and a step that are both round, whose top covers the highest
// value, whose step is never below minStep, and that give at most the asked-for 8 intervals. For
// 42 events it takes step 10 and top 50, five even intervals, instead of cutting 0 to 42 into
// uneven parts.
TEST(ChartScales, ValueAxesEndOnRoundTicks) {
    struct Case {
        double highest;
        double minStep;
        double top;
        double step;
    };
    // {0, 1} still gets a top of 1, so an axis with no event has a span. {3, 1} gives four
    // intervals of one event, since steps below minStep are refused. {0.09, 0.001} gives five
    // intervals of 0.02 up to 0.1.
    const Case cases[] = {
        {42, 1, 50, 10},   // not 0/10/21/32/42 events
        {143, 1, 160, 20}, // not 0/35/71/107/143 tests
        {0, 1, 1, 1},      // no event at all
        {3, 1, 4, 1},      // never a step below one event
        {0.09, 0.001, 0.1, 0.02},
        {5.0, 0.001, 6, 1},
    };
    for (const Case& c : cases) {
        const NiceScale scale = NiceScaleFor(c.highest, 8, c.minStep);
        EXPECT_DOUBLE_EQ(scale.top, c.top) << c.highest;
        EXPECT_DOUBLE_EQ(scale.step, c.step) << c.highest;
        // The count of intervals is a floating division, so 0.1 / 0.02 is compared with its
        // rounded value within 1e-9 instead of exactly.
        const double ticks = scale.top / scale.step;
        EXPECT_NEAR(ticks, std::round(ticks), 1e-9) << c.highest;
        EXPECT_LE(ticks, 8) << c.highest;
    }
}

// QDateTime built from a date and a time is in local time, and the checks below convert back with
// fromMSecsSinceEpoch in the same zone, so the two sides agree.
qint64 At(int year, int month, int day, int hour = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0)).toMSecsSinceEpoch();
}

// TimeTicks is asked for at most 10 ticks between first and last, both inclusive.
TEST(ChartScales, TimeTicksFallOnMonthStartsAndNeverRepeatALabel) {
    struct Case {
        const char* name;
        qint64 first;
        qint64 last;
        QStringList labels; // empty: only checked for round, unique and few
    };
    // From 2025-01-06 to 2025-03-02 only Feb 1 and Mar 1 lie inside, so the labels are months.
    // From Feb 3 07:00 to Feb 6 20:00 no month start is inside, so ticks fall on the midnights of
    // the 4th, 5th and 6th and take day labels.
    const Case cases[] = {
        {"two months", At(2025, 1, 6), At(2025, 3, 2), {"2025-02", "2025-03"}},
        {"a zoom inside one month",
         At(2025, 2, 3, 7),
         At(2025, 2, 6, 20),
         {"2025-02-04", "2025-02-05", "2025-02-06"}},
        {"a zoom across a month's end", At(2025, 1, 20), At(2025, 2, 10), {}},
        {"a day", At(2025, 2, 3, 5), At(2025, 2, 3, 15), {}},
        {"fourteen months", At(2025, 1, 1), At(2026, 2, 28), {}},
        {"ten years", At(2016, 3, 5), At(2026, 2, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TimeTick> ticks = TimeTicks(c.first, c.last, 10);
        // Every range, even ten hours of one day, must yield at least two ticks.
        ASSERT_GE(ticks.size(), 2U);
        EXPECT_LE(ticks.size(), 10U);
        QStringList labels;
        for (const TimeTick& tick : ticks) {
            labels.append(tick.label);
            // No tick may lie outside the range it was asked for.
            EXPECT_GE(tick.msecs, c.first);
            EXPECT_LE(tick.msecs, c.last);
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(tick.msecs);
            // Whatever the scale, a tick falls on a whole hour.
            EXPECT_EQ(at.time().minute(), 0) << tick.label.toStdString();
            // Labels of at most seven characters name a year or a month, so only those must fall
            // at midnight on the 1st. Longer day or hour labels may fall on any day.
            if (tick.label.size() <= 7) { // "2025" or "2025-02": a month's start
                EXPECT_EQ(at.date().day(), 1) << tick.label.toStdString();
                EXPECT_EQ(at.time().hour(), 0) << tick.label.toStdString();
            }
        }
        // A set with as many members as the list proves that no label repeats, for example two
        // ticks in one month both shown as "2025-02".
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
            << labels.join(' ').toStdString();
        // Cases with no expected labels get only the generic checks above.
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(labels, c.labels);
        }
    }
}

// A reading in thousandths of a mg/L, so 5000 is 5.000. The first and third fields stay zero.
ReadingPoint Reading(std::int32_t thousandths, bool failed) {
    return {0, thousandths, 0, failed};
}

// Sixty passes from 0.000 to 0.019 and ten fails from 0.020 to 0.083 fit under a top of 0.1. The
// four passes at 5.000 are counted in above, with highestAbove 5.0, instead of stretching the
// scale. The lowest failed reading, 0.020, becomes the fail threshold.
TEST(ChartScales, AFewReadingsFarAboveTheRestAreDrawnAtTheTopEdge) {
    // The simulator's log: real readings 0.000 to 0.090 mg/L, four self-tests at 5.000.
    std::vector<ReadingPoint> simulated;
    // i % 20 cycles through 0 to 19 thousandths three times.
    for (std::int32_t i = 0; i < 60; ++i) {
        simulated.push_back(Reading(i % 20, false));
    }
    // 20 + 7 * i runs from 20 to 83 thousandths.
    for (std::int32_t i = 0; i < 10; ++i) {
        simulated.push_back(Reading(20 + 7 * i, true));
    }
    for (int i = 0; i < 4; ++i) {
        simulated.push_back(Reading(5000, false));
    }
    const ReadingScale scale = ScaleForReadings(simulated);
    EXPECT_DOUBLE_EQ(scale.top, 0.1);
    EXPECT_EQ(scale.above, 4);
    EXPECT_DOUBLE_EQ(scale.highestAbove, 5.0);
    ASSERT_TRUE(scale.failThreshold.has_value());
    EXPECT_DOUBLE_EQ(*scale.failThreshold, 0.02);

    // Few readings: all of them are on the scale.
    const ReadingScale few =
        ScaleForReadings({Reading(10, false), Reading(30, true), Reading(5000, false)});
    // With three readings, none is left out, so the top reaches the 5.000 pass.
    EXPECT_EQ(few.above, 0);
    EXPECT_GE(few.top, 5.0);
    EXPECT_FALSE(few.failThreshold.has_value()) << "a pass at 5.000 reaches the lowest fail";

    // A failed reading far above the rest is never cut off.
    std::vector<ReadingPoint> highFail(simulated.begin(), simulated.begin() + 60);
    // A failed 0.900 beside passes of at most 0.019 must still be on the scale, not counted in
    // above.
    highFail.push_back(Reading(900, true));
    EXPECT_EQ(ScaleForReadings(highFail).above, 0);
    EXPECT_GE(ScaleForReadings(highFail).top, 0.9);

    // All readings at zero must still give a positive top, so the axis has a span.
    const ReadingScale none = ScaleForReadings({Reading(0, false)});
    EXPECT_GT(none.top, 0);
    EXPECT_EQ(none.above, 0);
}

// Each day of February gets a pass at 08:00 and a fail at 0.045 at 09:00. March 1 gets two passes
// at 5.000. The vertical axis must end at 0.05, just above the fails, with the two passes noted as
// drawn at the top edge.
TEST(ChartScales, TheReadingsChartScalesToTheRealReadings) {
    std::vector<std::string> lines;
    for (int day = 1; day <= 28; ++day) {
        const std::string date =
            "2025-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 08:00:00";
        // day % 2 makes the pass reading alternate between "0.010mg/L" on odd days and "0.000mg/L"
        // on even days.
        lines.push_back(EventLine(date, "PT", "0.0" + std::to_string(day % 2) + "0mg/L +23.5C"));
        // substr(0, 11) keeps "2025-02-DD " with its space, so the fail is an hour after the pass.
        lines.push_back(EventLine(date.substr(0, 11) + "09:00:00", "TF", "0.045mg/L +23.5C"));
    }
    for (int i = 0; i < 2; ++i) {
        // i of 0 and 1 gives 10:00:00 and 10:01:00.
        lines.push_back(
            EventLine("2025-03-01 10:0" + std::to_string(i) + ":00", "PT", "5.000mg/L +23.5C"));
    }
    const ReviewModel model = ReviewOf(LogText(lines));
    const std::unique_ptr<QChart> chart =
        MakeReadingsChart(model, QStringLiteral("P41A00000012345 (2025-02 to 2025-03)"));
    // qobject_cast yields null if the first vertical axis is not a QValueAxis, which the next
    // assertion catches before any dereference.
    auto* reading = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    ASSERT_NE(reading, nullptr);
    EXPECT_DOUBLE_EQ(reading->max(), 0.05);
    // Dynamic ticks are placed by an anchor and an interval, not by a fixed count between min and
    // max.
    EXPECT_EQ(reading->tickType(), QValueAxis::TicksDynamic);
    QStringList names;
    // The series names are the legend's text, so the notes on the readings left out and on the
    // threshold are looked up by name.
    for (const QAbstractSeries* series : chart->series()) {
        names.append(series->name());
    }
    EXPECT_TRUE(names.contains(QStringLiteral("2 above 0.05, up to 5.000 mg/L, drawn at the top "
                                              "edge")))
        << names.join('|').toStdString();
    EXPECT_TRUE(names.contains(
        QStringLiteral("Fail threshold the log implies (lowest failed reading): 0.045 mg/L")))
        << names.join('|').toStdString();
    EXPECT_TRUE(chart->title().contains(QStringLiteral("P41A00000012345 (2025-02 to 2025-03)")));
    // The time axis is a category axis whose labels are the month starts inside February to March.
    auto* time = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).front());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->categoriesLabels(), (QStringList{"2025-02", "2025-03"}));
}

} // namespace
} // namespace pelmar41::test
