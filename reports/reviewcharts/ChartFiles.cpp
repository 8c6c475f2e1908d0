/*
 * Renders a QChart into a PNG image or an A4 landscape PDF, and writes text files. Every write
 * goes through QSaveFile, so the target is replaced only when commit succeeds. Both chart writers
 * call Paint, which moves the chart into a temporary scene at the requested size, paints it, and
 * then returns it to its own scene. Each public function returns an empty string on success, or a
 * message built by Failed.
 */
#include "reports/reviewcharts/ChartFiles.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace pelmar41::review {
namespace {

// Lays the chart out at the given size in a scene of its own and paints it; the chart goes back
// to where it was.
void Paint(QChart& chart, QPainter& painter, const QRectF& target, QSize size) {
    // The old scene and geometry are kept so they can be restored afterwards. An item belongs to
    // one scene at a time, so the chart leaves its own scene before it joins the temporary one.
    QGraphicsScene* const ownScene = chart.scene();
    const QRectF oldGeometry = chart.geometry();
    QGraphicsScene scene;
    if (ownScene != nullptr) {
        ownScene->removeItem(&chart);
    }
    scene.addItem(&chart);
    chart.setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    scene.setSceneRect(chart.geometry());
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the chart's laid-out rectangle onto target, so a layout made at one size can be scaled
    // onto a page of another size.
    scene.render(&painter, target, chart.geometry());
    scene.removeItem(&chart);
    if (ownScene != nullptr) {
        ownScene->addItem(&chart);
        chart.setGeometry(oldGeometry);
    }
}

QString Failed(const QString& path, const QString& reason) {
    return QStringLiteral("cannot write \"%1\": %2").arg(path, reason);
}

} // namespace

QString WriteChartPng(QChart& chart, const QString& path, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter must finish before the image is saved, and closing this scope destroys it.
        QPainter painter(&image);
        Paint(chart, painter, QRectF(QPointF(0, 0), QSizeF(size)), size);
    }
    QSaveFile file(path);
    // The short-circuit stops at the first step that fails, so nothing is committed after a failed
    // open or encode.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        return Failed(path, file.errorString());
    }
    return {};
}

QString WriteChartPdf(QChart& chart, const QString& path, QSize size) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Failed(path, file.errorString());
    }
    {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        pdf.setTitle(chart.title());
        pdf.setCreator(QStringLiteral("Pelmar41"));
        QPainter painter;
        // If painting cannot start, cancelWriting discards the temporary file, so nothing is
        // committed and an existing target stays as it was.
        if (!painter.begin(&pdf)) {
            file.cancelWriting();
            return Failed(path, QStringLiteral("the PDF could not be started"));
        }
        // Keep the chart's proportions on the page.
        const QRectF page(QPointF(0, 0), QSizeF(painter.viewport().size()));
        // For example, 1200 x 700 keeps its 12:7 ratio and grows until either the viewport's width
        // or its height is used up.
        const QSizeF fitted = QSizeF(size).scaled(page.size(), Qt::KeepAspectRatio);
        Paint(chart, painter, QRectF(page.topLeft(), fitted), size);
        painter.end();
    }
    if (!file.commit()) {
        return Failed(path, file.errorString());
    }
    return {};
}

QString WriteTextFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // A short write counts as a failure, just like a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Failed(path, file.errorString());
    }
    return {};
}

} // namespace pelmar41::review
