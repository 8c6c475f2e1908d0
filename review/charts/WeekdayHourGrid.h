// The weekday × hour grid of failed tests, drawn inside a chart's plot area as a heat map (Qt
// Charts has no such series). It keeps the counts it shows.
#pragma once

#include <QChart>
#include <QGraphicsObject>
#include <array>
#include <cstdint>

namespace pelmar41::review {

using WeekHourCounts = std::array<std::array<std::int32_t, 24>, 7>;

class WeekdayHourGrid final : public QGraphicsObject {
    Q_OBJECT
public:
    WeekdayHourGrid(QChart* chart, const WeekHourCounts& counts);

    const WeekHourCounts& Counts() const { return m_counts; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* m_chart;
    WeekHourCounts m_counts;
    std::int32_t m_max = 0;
};

// "Mon" ... "Sun".
const char* WeekdayName(int weekday);

} // namespace pelmar41::review
