/*
 * Builds the review's three charts from the review model, each with its title and, when one is
 * given, an identity line below it. The month chart stacks one bar set per month series over a
 * category axis of months, with the tests drawn as a line on a right-hand axis. The readings chart
 * uses empty scatter series to name the colours and carry the axes, and hands the points to a
 * ReadingsLayer. The weekday-hour chart uses an empty series to carry two category axes for a
 * WeekdayHourGrid. Value axes keep round ticks through zooms, and the readings' time axis relabels
 * itself whenever its range changes.
 */
#include "review/charts/ReviewCharts.h"

#include "review/charts/ChartScales.h"
#include "review/charts/ReadingsLayer.h"
#include "review/charts/WeekdayHourGrid.h"
#include "upload/protocol/DateText.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QDateTime>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace pelmar41::review {
namespace {

QString FromView(std::string_view text) {
    // Latin-1, so each byte of the view becomes one character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Up to two years of months get a label each; longer logs one label per year.
constexpr std::size_t kMonthsLabelledOneByOne = 24;

QCategoryAxis* MonthAxis(const ReviewModel& model) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    const auto count = static_cast<qreal>(model.months.size());
    // Bar i sits at x = i, so a range of -0.5 to count - 0.5 gives each month a slot of width 1,
    // and category i ends at i + 0.5. With no months, the range still spans -0.5 to 0.5.
    axis->setRange(-0.5, std::max<qreal>(count - 0.5, 0.5));
    axis->setStartValue(-0.5);
    if (model.months.size() <= kMonthsLabelledOneByOne) {
        for (std::size_t i = 0; i < model.months.size(); ++i) {
            axis->append(QString::fromStdString(model.months[i].month),
                         static_cast<qreal>(i) + 0.5);
        }
    } else {
        for (std::size_t i = 0; i < model.months.size(); ++i) {
            // A month closes its year when it is the last month, or when the next month's first
            // four characters (the year) differ. That category then runs from the previous year's
            // end, so the label sits centred over the year's months: for 30 months from 2023-07,
            // "2023" ends at 5.5 and covers months 0 to 5.
            const bool lastOfYear =
                i + 1 == model.months.size() ||
                model.months[i + 1].month.compare(0, 4, model.months[i].month, 0, 4) != 0;
            if (lastOfYear) {
                axis->append(QString::fromStdString(model.months[i].month.substr(0, 4)),
                             static_cast<qreal>(i) + 0.5);
            }
        }
    }
    axis->setGridLineVisible(false);
    axis->setTitleText(QStringLiteral("Month"));
    return axis;
}

// Device time has no zone: the axis shows local time, so each day is shifted by the local
// offset of that day (looked up once per day).
class LocalOffsets {
public:
    qint64 MsecsOf(std::int64_t deviceSeconds) {
        // Floor division, so a moment before the epoch falls on the day before: -1 second gives
        // (-1 - 86399) / 86400 = -1, not 0.
        const auto day = static_cast<std::int32_t>(
            deviceSeconds >= 0 ? deviceSeconds / 86400 : (deviceSeconds - 86399) / 86400);
        auto found = m_offsets.find(day);
        if (found == m_offsets.end()) {
            const CivilDate date = CivilFromDays(day);
            // The offset is read at local noon and then used for the whole day.
            const QDateTime noon(QDate(date.year, date.month, date.day), QTime(12, 0));
            found = m_offsets.emplace(day, noon.offsetFromUtc()).first;
        }
        // Device seconds read as local time, and taking off the offset gives the true epoch time,
        // so a local-time axis shows the device's own clock. With an offset of 3600, device 12:00
        // becomes 11:00 UTC, which the axis displays as 12:00.
        return (deviceSeconds - found->second) * 1000;
    }

private:
    // Keyed by day number since the epoch; the values are in seconds east of UTC.
    std::unordered_map<std::int32_t, int> m_offsets;
};

constexpr int kValueTicks = 8; // at most, on a value axis
constexpr int kTimeTicks = 10; // at most, on the readings' time axis

// The label format for ticks of this step: whole numbers, or as many decimals as the step has.
QString LabelFormatFor(double step) {
    // Whole steps of 1 or more get integer labels: a step of 5 gives "%d".
    if (step >= 1 && std::abs(step - std::round(step)) < 1e-9) {
        return QStringLiteral("%d");
    }
    int decimals = 1;
    // The fewest decimals, up to 4, that carry the step: 2.5 gives "%.1f" and 0.25 gives "%.2f".
    while (decimals < 4 && std::abs(step * std::pow(10, decimals) -
                                    std::round(step * std::pow(10, decimals))) > 1e-6) {
        ++decimals;
    }
    return QStringLiteral("%.%1f").arg(decimals);
}

void SetTickStep(QValueAxis& axis, double step) {
    axis.setTickType(QValueAxis::TicksDynamic);
    // Anchored at 0, so ticks fall on multiples of the step however the range moves.
    axis.setTickAnchor(0);
    axis.setTickInterval(step);
    axis.setMinorTickCount(0);
    axis.setLabelFormat(LabelFormatFor(step));
}

// Ticks on round values from 0 to the scale's top; a zoom keeps them round.
void SetRoundTicks(QValueAxis& axis, const NiceScale& scale) {
    axis.setRange(0, scale.top);
    SetTickStep(axis, scale.step);
    // After a zoom, the step is chosen afresh for the new span with at most kValueTicks ticks; the
    // axis is touched only when the step differs from the current one.
    QObject::connect(&axis, &QValueAxis::rangeChanged, &axis, [&axis](qreal min, qreal max) {
        const double step = NiceStep(max - min, kValueTicks);
        if (step != axis.tickInterval()) {
            SetTickStep(axis, step);
        }
    });
}

// Labels the time axis at month starts (or days or hours) within its range, again after a zoom.
void LabelTimeAxis(QCategoryAxis& axis) {
    // The old category labels are removed first so that ticks of the previous range do not linger.
    const QStringList old = axis.categoriesLabels();
    for (const QString& label : old) {
        axis.remove(label);
    }
    const qreal min = axis.min();
    const qreal max = axis.max();
    // The first category starts at the axis's own minimum, so the first tick's band begins at the
    // left edge.
    axis.setStartValue(min);
    for (const TimeTick& tick :
         TimeTicks(static_cast<qint64>(min), static_cast<qint64>(max), kTimeTicks)) {
        axis.append(tick.label, static_cast<qreal>(tick.msecs));
    }
    // Appending categories can move the axis range, so it is set back to the range the labels were
    // made for.
    if (axis.min() != min || axis.max() != max) {
        axis.setRange(min, max);
    }
}

// The chart's title, and on a line below it whose log it shows.
void SetTitle(QChart& chart, const QString& title, const QString& identity) {
    // Both parts are escaped because the title is shown as rich text with the line break.
    chart.setTitle(identity.isEmpty()
                       ? title.toHtmlEscaped()
                       : title.toHtmlEscaped() + QStringLiteral("<br>") + identity.toHtmlEscaped());
}

} // namespace

QString ChartFileStem(ChartKind kind) {
    switch (kind) {
    case ChartKind::Months:
        return QStringLiteral("months");
    case ChartKind::Readings:
        return QStringLiteral("readings");
    case ChartKind::WeekdayHour:
        return QStringLiteral("weekday-hour");
    }
    return {};
}

std::unique_ptr<QChart> MakeChart(const ReviewModel& model, ChartKind kind,
                                  const QString& identity) {
    switch (kind) {
    case ChartKind::Months:
        return MakeMonthChart(model, identity);
    case ChartKind::Readings:
        return MakeReadingsChart(model, identity);
    case ChartKind::WeekdayHour:
        return MakeWeekdayHourChart(model, identity);
    }
    return nullptr;
}

std::unique_ptr<QChart> MakeMonthChart(const ReviewModel& model, const QString& identity) {
    auto chart = std::make_unique<QChart>();
    SetTitle(*chart, QStringLiteral("Non-compliant events by month, and tests given"), identity);
    auto* bars = new QStackedBarSeries;
    // One bar set per entry of kMonthSeries, each taking the same index from every month's
    // nonCompliant counts, so the two must match in order.
    for (std::size_t s = 0; s < kMonthSeries.size(); ++s) {
        auto* set = new QBarSet(FromView(EventName(kMonthSeries[s])));
        QList<qreal> values;
        values.reserve(static_cast<qsizetype>(model.months.size()));
        for (const MonthRow& row : model.months) {
            values.append(row.nonCompliant[s]);
        }
        set->append(values);
        bars->append(set);
    }
    bars->setBarWidth(0.8);
    auto* tests = new QLineSeries;
    tests->setName(QStringLiteral("Tests"));
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(model.months.size()));
    std::int32_t maxTests = 0;
    for (std::size_t i = 0; i < model.months.size(); ++i) {
        // The tests line puts month i at x = i, the centre of its bar.
        points.append(QPointF(static_cast<qreal>(i), model.months[i].tests));
        maxTests = std::max(maxTests, model.months[i].tests);
    }
    tests->append(points);
    tests->setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    chart->addSeries(bars);
    chart->addSeries(tests);

    QCategoryAxis* months = MonthAxis(model);
    chart->addAxis(months, Qt::AlignBottom);
    bars->attachAxis(months);
    tests->attachAxis(months);

    // The left axis must fit the tallest stack, which is the sum of all of a month's counts, not
    // the largest single count.
    std::int32_t maxStack = 0;
    for (const MonthRow& row : model.months) {
        std::int32_t stack = 0;
        for (const std::int32_t count : row.nonCompliant) {
            stack += count;
        }
        maxStack = std::max(maxStack, stack);
    }
    auto* eventAxis = new QValueAxis;
    eventAxis->setTitleText(QStringLiteral("Non-compliant events"));
    // A minimum step of 1 keeps the ticks on whole events, since counts have no fractions.
    SetRoundTicks(*eventAxis, NiceScaleFor(maxStack, kValueTicks, 1));
    chart->addAxis(eventAxis, Qt::AlignLeft);
    bars->attachAxis(eventAxis);
    auto* testAxis = new QValueAxis;
    testAxis->setTitleText(QStringLiteral("Tests"));
    SetRoundTicks(*testAxis, NiceScaleFor(maxTests, kValueTicks, 1));
    testAxis->setGridLineVisible(false); // the events' grid is the chart's
    chart->addAxis(testAxis, Qt::AlignRight);
    tests->attachAxis(testAxis);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

qreal ReadingChartTime(std::int64_t deviceSeconds) {
    // One cache per thread, so charts built on different threads do not share the map.
    static thread_local LocalOffsets offsets;
    return static_cast<qreal>(offsets.MsecsOf(deviceSeconds));
}

std::pair<qreal, qreal> ReadingsTimeRange(const ReviewModel& model) {
    const qreal first = ReadingChartTime(static_cast<std::int64_t>(model.firstDay) * 86400);
    // The end is the start of the day after lastDay, so the whole last day is in range.
    const qreal last = ReadingChartTime((static_cast<std::int64_t>(model.lastDay) + 1) * 86400);
    return {first, last};
}

std::unique_ptr<QChart> MakeReadingsChart(const ReviewModel& model, const QString& identity) {
    auto chart = std::make_unique<QChart>();
    SetTitle(*chart, QStringLiteral("Breath test and retest readings"), identity);
    const ReadingScale scale = ScaleForReadings(model.readings);
    const QString unit = FromView(model.readingUnit);
    // The unit with a leading space, or nothing at all, to follow numbers in the legend's labels.
    const QString inUnit = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    // Two empty series name the colours in the legend and carry the axes; the layer draws the
    // points. Readings above the scale are drawn at its top edge.
    const QColor green(0x2E, 0x8B, 0x57);
    const QColor red(0xD0, 0x20, 0x20);
    auto* passed = new QScatterSeries;
    passed->setName(QStringLiteral("Passed"));
    passed->setColor(green);
    auto* failed = new QScatterSeries;
    failed->setName(QStringLiteral("Failed"));
    failed->setColor(red);
    ReadingsLayer::Series passes{{}, green};
    ReadingsLayer::Series fails{{}, red};
    for (const ReadingPoint& point : model.readings) {
        // Readings are in thousandths of the unit, and each is capped at the scale's top: a
        // reading of 5000 on a scale topping at 0.2 is drawn at 0.2.
        const QPointF xy(ReadingChartTime(point.time), std::min(point.reading / 1000.0, scale.top));
        (point.failed ? fails : passes).points.append(xy);
    }
    chart->addSeries(passed);
    chart->addSeries(failed);
    if (scale.above > 0) {
        // A further empty series, whose legend entry counts the readings above the scale.
        auto* above = new QScatterSeries;
        above->setName(QStringLiteral("%1 above %2, up to %3%4, drawn at the top edge")
                           .arg(scale.above)
                           .arg(scale.top)
                           .arg(scale.highestAbove, 0, 'f', 3)
                           .arg(inUnit));
        above->setColor(QColor(0x80, 0x80, 0x80));
        chart->addSeries(above);
    }
    const auto [first, last] = ReadingsTimeRange(model);
    if (scale.failThreshold) {
        auto* threshold = new QLineSeries;
        threshold->setName(QStringLiteral("Fail threshold the log implies (lowest failed "
                                          "reading): %1%2")
                               .arg(*scale.failThreshold, 0, 'f', 3)
                               .arg(inUnit));
        // The threshold line spans the whole time range at the lowest failed reading.
        threshold->append(
            {QPointF(first, *scale.failThreshold), QPointF(last, *scale.failThreshold)});
        threshold->setPen(QPen(red, 1, Qt::DashLine));
        chart->addSeries(threshold);
    }

    auto* time = new QCategoryAxis;
    time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    time->setTitleText(QStringLiteral("Date"));
    time->setRange(first, last);
    // The labels are made once here for the initial range; the connection remakes them after each
    // zoom or pan.
    LabelTimeAxis(*time);
    QObject::connect(time, &QCategoryAxis::rangeChanged, time, [time] { LabelTimeAxis(*time); });
    chart->addAxis(time, Qt::AlignBottom);
    auto* reading = new QValueAxis;
    reading->setTitleText(unit.isEmpty() ? QStringLiteral("Reading")
                                         : QStringLiteral("Reading (%1)").arg(unit));
    SetRoundTicks(*reading, {scale.top, scale.step});
    chart->addAxis(reading, Qt::AlignLeft);
    // Every series attaches to both axes, including the empty ones and any above-scale or
    // threshold series.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(time);
        series->attachAxis(reading);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    // After the axes: the layer follows their ranges.
    new ReadingsLayer(chart.get(), std::move(passes), std::move(fails));
    return chart;
}

std::unique_ptr<QChart> MakeWeekdayHourChart(const ReviewModel& model, const QString& identity) {
    auto chart = std::make_unique<QChart>();
    SetTitle(*chart, QStringLiteral("Failed tests and retests by weekday and hour"), identity);
    // An empty series carries the axes; the grid item paints the cells inside the plot area.
    auto* carrier = new QScatterSeries;
    chart->addSeries(carrier);
    auto* hours = new QCategoryAxis;
    hours->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    hours->setRange(0, 24);
    hours->setStartValue(0);
    for (int hour = 0; hour < 24; ++hour) {
        // Each hour's category runs from hour to hour + 1, so its label centres over its cell.
        hours->append(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')), hour + 1);
    }
    hours->setTitleText(QStringLiteral("Hour of the day"));
    hours->setGridLineVisible(false);
    auto* days = new QCategoryAxis;
    days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    days->setRange(0, 7);
    days->setStartValue(0);
    // The grid paints day 0 in the top row, and the reversed axis puts day 0's label there too.
    days->setReverse(true); // Monday at the top
    for (int day = 0; day < 7; ++day) {
        days->append(QString::fromLatin1(WeekdayName(day)), day + 1);
    }
    days->setGridLineVisible(false);
    days->setTitleText(QStringLiteral("Weekday"));
    chart->addAxis(hours, Qt::AlignBottom);
    chart->addAxis(days, Qt::AlignLeft);
    carrier->attachAxis(hours);
    carrier->attachAxis(days);
    chart->legend()->setVisible(false);
    new WeekdayHourGrid(chart.get(), model.failedByWeekdayHour);
    return chart;
}

} // namespace pelmar41::review
