/*
 * Draws the readings chart's points as one painted item over the plot area, not as a series item
 * per point. The constructor hooks the plot area's change and each date-time or value axis's range
 * change, so a resize or zoom repaints. Paint maps each series through the first horizontal and
 * vertical axes' current ranges, keeps one dot per pixel per series, and draws the passes first,
 * then the fails over them.
 */
#include "review/charts/ReadingsLayer.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QPainter>
#include <QPolygonF>
#include <QValueAxis>
#include <cmath>

namespace pelmar41::review {
namespace {

constexpr qreal kDotSize = 5.0;

struct AxisRange {
    qreal min = 0;
    qreal max = 1;
};

// Date-time axes give their ends in msecs since the epoch, the unit of the points' x; axes of
// other types give the default 0 to 1.
AxisRange RangeOf(const QAbstractAxis* axis) {
    if (const auto* time = qobject_cast<const QDateTimeAxis*>(axis)) {
        return {static_cast<qreal>(time->min().toMSecsSinceEpoch()),
                static_cast<qreal>(time->max().toMSecsSinceEpoch())};
    }
    if (const auto* value = qobject_cast<const QValueAxis*>(axis)) {
        return {value->min(), value->max()};
    }
    return {};
}

} // namespace

ReadingsLayer::ReadingsLayer(QChart* chart, Series passed, Series failed)
    : QGraphicsObject(chart), m_chart(chart), m_passed(std::move(passed)),
      m_failed(std::move(failed)) {
    setZValue(10);
    // The bounding rect is the plot area, so its change is announced before the geometry moves.
    connect(chart, &QChart::plotAreaChanged, this, [this] { prepareGeometryChange(); });
    for (QAbstractAxis* axis : chart->axes()) {
        if (auto* time = qobject_cast<QDateTimeAxis*>(axis)) {
            connect(time, &QDateTimeAxis::rangeChanged, this, [this] { update(); });
        } else if (auto* value = qobject_cast<QValueAxis*>(axis)) {
            connect(value, &QValueAxis::rangeChanged, this, [this] { update(); });
        }
    }
}

QRectF ReadingsLayer::boundingRect() const {
    return m_chart->plotArea();
}

void ReadingsLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
                          QWidget* /*widget*/) {
    const QRectF area = m_chart->plotArea();
    // One flag per pixel, with an extra row and column for points on the right or bottom edge: a
    // 400 × 300 area gives 401 × 301 flags.
    std::vector<bool> drawn(static_cast<std::size_t>(std::max(0.0, area.width() + 1) *
                                                     std::max(0.0, area.height() + 1)));
    painter->save();
    // Widened by a dot's size so that dots on the plot's edges are drawn whole.
    painter->setClipRect(area.adjusted(-kDotSize, -kDotSize, kDotSize, kDotSize));
    painter->setRenderHint(QPainter::Antialiasing);
    // Fails over passes: a fail is never hidden by a pass at the same place.
    Draw(*painter, m_passed, drawn);
    std::fill(drawn.begin(), drawn.end(), false);
    Draw(*painter, m_failed, drawn);
    painter->restore();
}

void ReadingsLayer::Draw(QPainter& painter, const Series& series, std::vector<bool>& drawn) const {
    const QList<QAbstractAxis*> horizontal = m_chart->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> vertical = m_chart->axes(Qt::Vertical);
    if (horizontal.isEmpty() || vertical.isEmpty()) {
        return;
    }
    const AxisRange x = RangeOf(horizontal.front());
    const AxisRange y = RangeOf(vertical.front());
    const QRectF area = m_chart->plotArea();
    // An empty range, or a plot area smaller than a pixel, leaves nothing to map.
    if (x.max <= x.min || y.max <= y.min || area.width() < 1 || area.height() < 1) {
        return;
    }
    const qreal xScale = area.width() / (x.max - x.min);
    const qreal yScale = area.height() / (y.max - y.min);
    const auto width = static_cast<std::size_t>(area.width() + 1);
    QPolygonF dots;
    for (const QPointF& point : series.points) {
        if (point.x() < x.min || point.x() > x.max || point.y() < y.min || point.y() > y.max) {
            continue;
        }
        const qreal px = (point.x() - x.min) * xScale;
        // Screen y grows downward: with y from 0 to 0.2 over 300 pixels, a reading of 0.05 lands
        // 225 pixels down.
        const qreal py = (y.max - point.y()) * yScale;
        const std::size_t cell =
            static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px);
        // Only the first point that falls in a pixel is drawn; later ones there would add nothing
        // visible.
        if (cell >= drawn.size() || drawn[cell]) {
            continue;
        }
        drawn[cell] = true;
        dots.append(QPointF(area.left() + px, area.top() + py));
    }
    QPen pen(series.colour, kDotSize, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawPoints(dots);
}

} // namespace pelmar41::review
