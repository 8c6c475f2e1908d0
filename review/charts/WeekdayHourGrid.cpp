/*
 * Paints the weekday-by-hour counts as a heat map over a chart's plot area, one cell per hour of
 * each day with day 0 in the top row, and names the weekdays for the chart's axis. The constructor
 * copies the counts and finds the largest of them, which scales every cell's colour. A plot-area
 * change announces new geometry, so the grid follows the chart's layout.
 */
#include "review/charts/WeekdayHourGrid.h"

#include <QPainter>
#include <algorithm>

namespace pelmar41::review {

const char* WeekdayName(int weekday) {
    static constexpr std::array<const char*, 7> kNames = {"Mon", "Tue", "Wed", "Thu",
                                                          "Fri", "Sat", "Sun"};
    // Takes 0 for Monday through 6 for Sunday.
    return kNames[static_cast<std::size_t>(weekday)];
}

WeekdayHourGrid::WeekdayHourGrid(QChart* chart, const WeekHourCounts& counts)
    : QGraphicsObject(chart), m_chart(chart), m_counts(counts) {
    for (const auto& day : m_counts) {
        m_max = std::max(m_max, *std::max_element(day.begin(), day.end()));
    }
    setZValue(10);
    connect(chart, &QChart::plotAreaChanged, this, [this] { prepareGeometryChange(); });
}

QRectF WeekdayHourGrid::boundingRect() const {
    return m_chart->plotArea();
}

void WeekdayHourGrid::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
                            QWidget* /*widget*/) {
    const QRectF area = m_chart->plotArea();
    const qreal cellWidth = area.width() / 24;
    const qreal cellHeight = area.height() / 7;
    QFont font = painter->font();
    // About a third of the cell's height, kept between 5 and 9 points: a 70-pixel row gives 20,
    // which is clamped to 9.
    font.setPointSizeF(std::clamp(cellHeight / 3.5, 5.0, 9.0));
    painter->setFont(font);
    for (int day = 0; day < 7; ++day) {
        for (int hour = 0; hour < 24; ++hour) {
            const std::int32_t count =
                m_counts[static_cast<std::size_t>(day)][static_cast<std::size_t>(hour)];
            const QRectF cell(area.left() + hour * cellWidth, area.top() + day * cellHeight,
                              cellWidth, cellHeight);
            // White for none, through orange to deep red for the most.
            const float share =
                m_max > 0 ? static_cast<float>(count) / static_cast<float>(m_max) : 0.0F;
            // As the share rises, the hue moves from 0.08 toward 0, the saturation from 0.25 to 1,
            // and the value from 1 to 0.65; the largest count gets hue 0, full saturation and
            // value 0.65.
            const QColor colour =
                count == 0 ? QColor(Qt::white)
                           : QColor::fromHsvF(0.08F * (1.0F - share), 0.25F + 0.75F * share,
                                              1.0F - 0.35F * share);
            painter->fillRect(cell, colour);
            painter->setPen(QColor(0xD0, 0xD0, 0xD0));
            painter->drawRect(cell);
            if (count > 0) {
                // White text above 60% of the largest count, where the cell is dark.
                painter->setPen(share > 0.6F ? Qt::white : Qt::black);
                painter->drawText(cell, Qt::AlignCenter, QString::number(count));
            }
        }
    }
}

} // namespace pelmar41::review
