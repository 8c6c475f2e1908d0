// The readings drawn inside a chart's plot area: one dot per point, passes and fails in their
// colours. Qt Charts' scatter series keeps a graphics item per point, far too slow for the
// 80,000 readings of a ten-year log; this layer maps the points through the chart's axes and
// draws each pixel once, so a zoom (which changes the axes) redraws only what shows.
#pragma once

#include <QChart>
#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPointF>

namespace pelmar41::review {

class ReadingsLayer final : public QGraphicsObject {
    Q_OBJECT
public:
    struct Series {
        QList<QPointF> points; // x: msecs since the epoch, y: the reading
        QColor colour;
    };

    // The chart's first horizontal and vertical axes give the mapping.
    ReadingsLayer(QChart* chart, Series passed, Series failed);

    const Series& Passed() const { return m_passed; }
    const Series& Failed() const { return m_failed; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void Draw(QPainter& painter, const Series& series, std::vector<bool>& drawn) const;

    QChart* m_chart;
    Series m_passed;
    Series m_failed;
};

} // namespace pelmar41::review
