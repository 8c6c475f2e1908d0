/*
 * Derives chart axis scales: round step sizes, a value-axis top, and calendar-aligned time ticks.
 * NiceStep picks a 1, 2, 2.5, 5 or 10 times power-of-ten step, and NiceScaleFor rounds a padded
 * maximum up to a whole number of such steps. TimeTicks picks months, days or hours, then the
 * smallest step from that unit's list that fits maxTicks. ScaleForReadings trims outliers above
 * five times the 90th percentile, always reaches the lowest failed reading, and counts the
 * readings left above the top.
 */
#include "review/charts/ChartScales.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace pelmar41::review {
namespace {

constexpr double kReadingUnit = 1000.0; // readings are kept in thousandths
// Positive readings above this many times the 90th percentile of them are off the scale, once
// there are enough to tell.
constexpr double kOutlierFactor = 5.0;
// With fewer positive readings than this, the largest reading sets the scale and nothing is
// trimmed.
constexpr std::size_t kFewestForPercentile = 20;
constexpr double kRoom = 1.05; // above the highest value shown

qint64 MsecsOf(const QDate& date, int hour = 0) {
    return QDateTime(date, QTime(hour, 0)).toMSecsSinceEpoch();
}

std::vector<TimeTick> MonthTicks(const QDateTime& first, const QDateTime& last, int step) {
    std::vector<TimeTick> ticks;
    QDate month(first.date().year(), first.date().month(), 1);
    // Ticks start at the first month start at or after first, so none falls before the range.
    if (MsecsOf(month) < first.toMSecsSinceEpoch()) {
        month = month.addMonths(1);
    }
    for (; MsecsOf(month) <= last.toMSecsSinceEpoch(); month = month.addMonths(1)) {
        // The index counts months from year 0, so steps line up with the calendar. Step 3 ticks
        // January, April, July and October, and step 12 ticks only January, labelled with the
        // year.
        const int index = month.year() * 12 + month.month() - 1;
        if (index % step == 0) {
            ticks.push_back(
                {MsecsOf(month),
                 month.toString(step >= 12 ? QStringLiteral("yyyy") : QStringLiteral("yyyy-MM"))});
        }
    }
    return ticks;
}

std::vector<TimeTick> DayTicks(const QDateTime& first, const QDateTime& last, int step) {
    std::vector<TimeTick> ticks;
    QDate day = first.date();
    if (MsecsOf(day) < first.toMSecsSinceEpoch()) {
        day = day.addDays(1);
    }
    // Starts at the first midnight at or after first, then walks day by day to last.
    for (; MsecsOf(day) <= last.toMSecsSinceEpoch(); day = day.addDays(1)) {
        // A week's ticks fall on Mondays, others on every step-th day of the calendar.
        const bool on = step == 7 ? day.dayOfWeek() == 1 : day.toJulianDay() % step == 0;
        // Each tick sits at the day's local midnight, labelled with the full date.
        if (on) {
            ticks.push_back({MsecsOf(day), day.toString(QStringLiteral("yyyy-MM-dd"))});
        }
    }
    return ticks;
}

std::vector<TimeTick> HourTicks(const QDateTime& first, const QDateTime& last, int step) {
    std::vector<TimeTick> ticks;
    // Starts from the whole hour at or after first. A step of 6, for example, ticks 00, 06, 12 and
    // 18 o'clock.
    QDateTime hour(first.date(), QTime(first.time().hour(), 0));
    if (hour < first) {
        hour = hour.addSecs(3600);
    }
    for (; hour <= last; hour = hour.addSecs(3600)) {
        if (hour.time().hour() % step == 0) {
            ticks.push_back(
                {hour.toMSecsSinceEpoch(), hour.toString(QStringLiteral("MM-dd hh:00"))});
        }
    }
    return ticks;
}

} // namespace

double NiceStep(double span, int maxTicks, double minStep) {
    // A span that is zero, negative or NaN, or a maxTicks below 1, gives a fixed fallback of at
    // least 1.
    if (!(span > 0) || maxTicks < 1) {
        return std::max(minStep, 1.0);
    }
    const double rough = span / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    // Takes the first factor whose step covers the rough step. For a span of 7.35 and 8 ticks,
    // rough is 0.919 and power is 0.1; 0.1, 0.2, 0.25 and 0.5 are too small, so the step is 1.0.
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    return std::max(step, minStep);
}

NiceScale NiceScaleFor(double highest, int maxTicks, double minStep) {
    const double wanted = highest > 0 ? highest * kRoom : minStep > 0 ? minStep : 1.0;
    const double step = NiceStep(wanted, maxTicks, minStep);
    // The 1e-9 keeps a value that already lies on a step from being pushed one step higher by
    // rounding. For highest 7 with 8 ticks, wanted is 7.35 and the step is 1, so the top is 8.
    return {std::ceil(wanted / step - 1e-9) * step, step};
}

std::vector<TimeTick> TimeTicks(qint64 first, qint64 last, int maxTicks) {
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(first);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(last);
    struct Unit {
        std::vector<TimeTick> (*ticks)(const QDateTime&, const QDateTime&, int);
        // Zero marks the end of a shorter list; unlisted entries are zero.
        std::array<int, 8> steps; // 0 ends the list
    };
    const std::array<Unit, 3> units = {
        Unit{&MonthTicks, {1, 2, 3, 6, 12, 24, 60, 120}},
        Unit{&DayTicks, {1, 2, 7, 14, 0}},
        Unit{&HourTicks, {1, 2, 3, 6, 12, 0}},
    };
    // Whether a unit fits is tested with step 1, meaning whether its boundaries occur at least
    // twice between from and to. Hours are taken whenever months and days do not fit.
    for (std::size_t u = 0; u < units.size(); ++u) {
        // The largest unit of which the range holds two ticks (hours in any case).
        if (u + 1 < units.size() && units[u].ticks(from, to, 1).size() < 2) {
            continue;
        }
        std::vector<TimeTick> ticks;
        // Steps run from small to large, and the first that yields at most maxTicks is kept. If
        // none does, the ticks of the last step are returned even when there are more.
        for (const int step : units[u].steps) {
            if (step == 0) {
                break;
            }
            ticks = units[u].ticks(from, to, step);
            if (static_cast<int>(ticks.size()) <= maxTicks) {
                break;
            }
        }
        return ticks;
    }
    return {};
}

ReadingScale ScaleForReadings(const std::vector<ReadingPoint>& readings) {
    std::vector<std::int32_t> positive;
    for (const ReadingPoint& point : readings) {
        if (point.reading > 0) {
            positive.push_back(point.reading);
        }
    }
    std::sort(positive.begin(), positive.end());
    double limit = positive.empty() ? 0 : positive.back();
    if (positive.size() >= kFewestForPercentile) {
        // For 20 positive readings the index is 19 * 9 / 10 = 17, so the 18th smallest reading
        // caps the limit at five times its value.
        const std::size_t at = (positive.size() - 1) * 9 / 10;
        limit = std::min(limit, kOutlierFactor * positive[at]);
    }
    double highest = 0;
    // The list is sorted, so the last assignment is the largest reading not above the limit.
    for (const std::int32_t reading : positive) {
        if (reading <= limit) {
            highest = reading;
        }
    }
    // A failed reading is what the chart is for: the scale always reaches the lowest.
    std::optional<std::int32_t> lowestFail;
    for (const ReadingPoint& point : readings) {
        if (point.failed && point.reading > 0) {
            // Only failed readings above zero count. The first one seeds the minimum through
            // value_or.
            lowestFail = std::min(lowestFail.value_or(point.reading), point.reading);
        }
    }
    if (lowestFail) {
        // Readings are in thousandths here, and the division below moves them to whole units.
        highest = std::max<double>(highest, *lowestFail);
    }
    // Without a reading above zero the scale shows a tenth of the unit.
    const NiceScale nice = NiceScaleFor(highest > 0 ? highest / kReadingUnit : 0.1, 8, 0.001);
    ReadingScale scale;
    scale.top = nice.top;
    scale.step = nice.step;
    // The top is converted back to thousandths and rounded, so a reading is compared in the same
    // units it is stored in.
    const double topThousandths = std::round(nice.top * kReadingUnit);
    bool passReachesFail = false;
    for (const ReadingPoint& point : readings) {
        if (point.reading > topThousandths) {
            ++scale.above;
            scale.highestAbove = std::max(scale.highestAbove, point.reading / kReadingUnit);
        } else if (!point.failed && lowestFail && point.reading >= *lowestFail) {
            passReachesFail = true;
        }
    }
    // For example, a pass at 30 and a fail at 45 give highest 0.045, a step of 0.01 and a top of
    // 0.05. Nothing is above the top, and no pass reaches 45, so failThreshold becomes 0.045.
    if (lowestFail && !passReachesFail) {
        scale.failThreshold = *lowestFail / kReadingUnit;
    }
    return scale;
}

} // namespace pelmar41::review
