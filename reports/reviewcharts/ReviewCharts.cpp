/*
 * Builds the three review charts (months, readings, weekday-hour) from a ReviewModel, and names
 * the file stem for each. The month chart stacks non-compliant counts per month on a category
 * axis, with a line of test totals on a second value axis. The readings chart keeps its series
 * empty, so they only carry the legend and the axes; a ReadingsLayer built on the chart holds the
 * points. Reading times are shifted from zone-less device seconds through a per-thread cache of
 * local UTC offsets. The weekday-hour chart uses an empty series to carry two category axes, and a
 * WeekdayHourGrid built from the model's counts.
 */
#include "reports/reviewcharts/ReviewCharts.h"

#include "reports/review/DateText.h"
#include "reports/reviewcharts/ReadingsLayer.h"
#include "reports/reviewcharts/WeekdayHourGrid.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <unordered_map>

namespace pelmar41::review {
namespace {

// The views passed here come from label tables, and they are read as Latin-1 bytes.
QString FromView(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Up to two years of months get a label each; longer logs one label per year.
constexpr std::size_t kMonthsLabelledOneByOne = 24;

// Category i covers -0.5 to i+0.5 past the previous end, so each label is centred on bar i. When
// there are no months at all, the range falls back to -0.5..0.5.
QCategoryAxis* MonthAxis(const ReviewModel& model) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    const auto count = static_cast<qreal>(model.months.size());
    axis->setRange(-0.5, std::max<qreal>(count - 0.5, 0.5));
    axis->setStartValue(-0.5);
    // With 24 months or fewer, each label ends at i+0.5. For example, three months give spans
    // -0.5..0.5, 0.5..1.5 and 1.5..2.5.
    if (model.months.size() <= kMonthsLabelledOneByOne) {
        for (std::size_t i = 0; i < model.months.size(); ++i) {
            axis->append(QString::fromStdString(model.months[i].month),
                         static_cast<qreal>(i) + 0.5);
        }
    } else {
        for (std::size_t i = 0; i < model.months.size(); ++i) {
            // Months are "YYYY-MM", and the first four characters are the year. A year's label is
            // appended only at its last month, so its category stretches back to the previous
            // year's end and covers all of that year's bars.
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
    // Integer division rounds toward zero, so negative seconds first subtract 86399 to round down.
    // For example, -1 becomes -86400 / 86400 = day -1, not day 0.
    qint64 MsecsOf(std::int64_t deviceSeconds) {
        const auto day = static_cast<std::int32_t>(
            deviceSeconds >= 0 ? deviceSeconds / 86400 : (deviceSeconds - 86399) / 86400);
        auto found = m_offsets.find(day);
        if (found == m_offsets.end()) {
            const CivilDate date = CivilFromDays(day);
            const QDateTime noon(QDate(date.year, date.month, date.day), QTime(12, 0));
            // The offset is taken at local noon of that day. Each day is looked up once and then
            // served from the map.
            found = m_offsets.emplace(day, noon.offsetFromUtc()).first;
        }
        // Treats the device time as local time. With an offset of +3600, device 12:00 becomes UTC
        // 11:00, which the local-time axis shows as 12:00 again.
        return (deviceSeconds - found->second) * 1000;
    }

private:
    std::unordered_map<std::int32_t, int> m_offsets;
};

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
    // Reached only for a value outside the enum's named kinds.
    return {};
}

std::unique_ptr<QChart> MakeChart(const ReviewModel& model, ChartKind kind) {
    switch (kind) {
    case ChartKind::Months:
        return MakeMonthChart(model);
    case ChartKind::Readings:
        return MakeReadingsChart(model);
    case ChartKind::WeekdayHour:
        return MakeWeekdayHourChart(model);
    }
    // An unnamed kind gives no chart. Callers that dereference the result need a named kind.
    return nullptr;
}

std::unique_ptr<QChart> MakeMonthChart(const ReviewModel& model) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(QStringLiteral("Non-compliant events by month, and tests given"));
    auto* bars = new QStackedBarSeries;
    // Set s takes column s of every row's nonCompliant. That column must be in kMonthSeries order
    // for the legend names to match the counts.
    for (std::size_t s = 0; s < kMonthSeries.size(); ++s) {
        auto* set = new QBarSet(FromView(LabelOf(kMonthSeries[s])));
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
    // Point i sits at x = i, the centre of month i's category. This lets the line share the bars'
    // axis.
    std::int32_t maxTests = 0;
    for (std::size_t i = 0; i < model.months.size(); ++i) {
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
    // The top is 10% above the tallest stack, and at least 1.1, so an all-zero log still has a
    // usable axis.
    eventAxis->setRange(0, std::max(1, maxStack) * 1.1);
    eventAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(eventAxis, Qt::AlignLeft);
    bars->attachAxis(eventAxis);
    auto* testAxis = new QValueAxis;
    testAxis->setTitleText(QStringLiteral("Tests"));
    testAxis->setRange(0, std::max(1, maxTests) * 1.1);
    testAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(testAxis, Qt::AlignRight);
    tests->attachAxis(testAxis);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

qreal ReadingChartTime(std::int64_t deviceSeconds) {
    // Each thread keeps its own cache, so calls from different threads do not share the map.
    static thread_local LocalOffsets offsets;
    return static_cast<qreal>(offsets.MsecsOf(deviceSeconds));
}

std::pair<qreal, qreal> ReadingsTimeRange(const ReviewModel& model) {
    // The range runs from midnight at the start of firstDay to the midnight after lastDay, so
    // readings on the last day stay inside it.
    const qreal first = ReadingChartTime(static_cast<std::int64_t>(model.firstDay) * 86400);
    const qreal last = ReadingChartTime((static_cast<std::int64_t>(model.lastDay) + 1) * 86400);
    return {first, last};
}

std::unique_ptr<QChart> MakeReadingsChart(const ReviewModel& model) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(QStringLiteral("Breath test and retest readings"));
    // Two empty series name the colours in the legend and carry the axes; the layer draws the
    // points.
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
    qreal maxReading = 0;
    for (const ReadingPoint& point : model.readings) {
        // Readings are kept in thousandths and plotted in whole units, so 45 becomes 0.045.
        const QPointF xy(ReadingChartTime(point.time), point.reading / 1000.0);
        (point.failed ? fails : passes).points.append(xy);
        maxReading = std::max(maxReading, xy.y());
    }
    chart->addSeries(passed);
    chart->addSeries(failed);

    auto* time = new QDateTimeAxis;
    // Spans of more than 62 days label months, and shorter spans label days.
    time->setFormat(model.lastDay - model.firstDay > 62 ? QStringLiteral("yyyy-MM")
                                                        : QStringLiteral("yyyy-MM-dd"));
    time->setTitleText(QStringLiteral("Date"));
    const auto [first, last] = ReadingsTimeRange(model);
    time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first)),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last)));
    chart->addAxis(time, Qt::AlignBottom);
    passed->attachAxis(time);
    failed->attachAxis(time);
    auto* reading = new QValueAxis;
    reading->setTitleText(model.readingUnit.empty()
                              ? QStringLiteral("Reading")
                              : QStringLiteral("Reading (%1)").arg(FromView(model.readingUnit)));
    // The value axis gets 5% room above the highest reading, or a 0..1 range when nothing is above
    // zero. applyNiceNumbers may then widen it.
    reading->setRange(0, maxReading > 0 ? maxReading * 1.05 : 1.0);
    reading->applyNiceNumbers();
    chart->addAxis(reading, Qt::AlignLeft);
    passed->attachAxis(reading);
    failed->attachAxis(reading);
    // The series and axes made with new were handed to the chart through addSeries and addAxis.
    chart->legend()->setAlignment(Qt::AlignBottom);
    // After the axes: the layer follows their ranges.
    new ReadingsLayer(chart.get(), std::move(passes), std::move(fails));
    return chart;
}

std::unique_ptr<QChart> MakeWeekdayHourChart(const ReviewModel& model) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(QStringLiteral("Failed tests and retests by weekday and hour"));
    // An empty series carries the axes; the grid item paints the cells inside the plot area.
    auto* carrier = new QScatterSeries;
    chart->addSeries(carrier);
    auto* hours = new QCategoryAxis;
    hours->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    hours->setRange(0, 24);
    hours->setStartValue(0);
    for (int hour = 0; hour < 24; ++hour) {
        // Label h ends at h+1, so it sits in the middle of cell h..h+1. For example, "07" covers
        // 7..8.
        hours->append(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')), hour + 1);
    }
    hours->setTitleText(QStringLiteral("Hour of the day"));
    hours->setGridLineVisible(false);
    auto* days = new QCategoryAxis;
    days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    days->setRange(0, 7);
    days->setStartValue(0);
    days->setReverse(true); // Monday at the top
    for (int day = 0; day < 7; ++day) {
        // Weekday d fills 0-based row d to d+1. Because the axis is reversed, row 0 is drawn at
        // the top.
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
