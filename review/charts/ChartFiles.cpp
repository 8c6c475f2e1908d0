/*
 * Renders a QChart to PNG or A4 landscape PDF bytes in memory, then hands the bytes to
 * ReplaceFileWithBytes, so the target changes only when the whole file is written. Paint borrows
 * the chart into a temporary scene at the requested size and returns it to its own scene
 * afterwards. The functions taking a QString convert to a local path through QFile::encodeName and
 * forward to the path versions. Every function returns an empty string on success, or a message
 * from Failed.
 */
#include "review/charts/ChartFiles.h"

#include "platform/SafeWrite.h"

#include <QBuffer>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace pelmar41::review {
namespace {

// Lays the chart out at the given size in a scene of its own and paints it; the chart goes back
// to where it was.
void Paint(QChart& chart, QPainter& painter, const QRectF& target, QSize size) {
    // The old scene and geometry are kept for restoring. The chart leaves its own scene first,
    // because an item belongs to one scene at a time.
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
    scene.render(&painter, target, chart.geometry());
    scene.removeItem(&chart);
    if (ownScene != nullptr) {
        ownScene->addItem(&chart);
        chart.setGeometry(oldGeometry);
    }
}

QString Failed(const std::filesystem::path& path, const QString& reason) {
    // Path bytes are decoded back to text for the message, using the same file-name encoding as
    // LocalPath.
    return QStringLiteral("cannot write \"%1\": %2").arg(QFile::decodeName(path.c_str()), reason);
}

// The file is made beside path and takes its place when whole; a link at path is replaced, never
// followed.
QString WriteWhole(const std::filesystem::path& path, const QByteArray& bytes) {
    // The error text of the result becomes the reason. A successful result gives an empty QString.
    const ReplaceResult written = ReplaceFileWithBytes(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return written.ok() ? QString() : Failed(path, QString::fromStdString(written.error));
}

std::filesystem::path LocalPath(const QString& path) {
    // The QString is encoded the way the system names files, and the bytes then become the path
    // unchanged.
    return QFile::encodeName(path).toStdString();
}

} // namespace

QString WriteChartPng(QChart& chart, const std::filesystem::path& path, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Paint(chart, painter, QRectF(QPointF(0, 0), QSizeF(size)), size);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoding fails here before any file is touched, so an existing target is left alone.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return Failed(path, QStringLiteral("the PNG could not be made"));
    }
    return WriteWhole(path, bytes);
}

QString WriteChartPdf(QChart& chart, const std::filesystem::path& path, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        return Failed(path, buffer.errorString());
    }
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        pdf.setTitle(chart.title());
        pdf.setCreator(QStringLiteral("Pelmar41"));
        QPainter painter;
        // Nothing has been written to disk yet, so returning here leaves the target unchanged.
        if (!painter.begin(&pdf)) {
            return Failed(path, QStringLiteral("the PDF could not be started"));
        }
        // Keep the chart's proportions on the page.
        const QRectF page(QPointF(0, 0), QSizeF(painter.viewport().size()));
        const QSizeF fitted = QSizeF(size).scaled(page.size(), Qt::KeepAspectRatio);
        Paint(chart, painter, QRectF(page.topLeft(), fitted), size);
        painter.end();
    }
    // By this point the inner scope has ended the painter and destroyed the writer, so bytes holds
    // the complete PDF.
    buffer.close();
    return WriteWhole(path, bytes);
}

QString WriteTextFile(const std::filesystem::path& path, const QByteArray& bytes) {
    return WriteWhole(path, bytes);
}

QString WriteChartPng(QChart& chart, const QString& path, QSize size) {
    // The QString overloads differ only in how the path is made. Rendering and writing are shared.
    return WriteChartPng(chart, LocalPath(path), size);
}

QString WriteChartPdf(QChart& chart, const QString& path, QSize size) {
    return WriteChartPdf(chart, LocalPath(path), size);
}

QString WriteTextFile(const QString& path, const QByteArray& bytes) {
    return WriteWhole(LocalPath(path), bytes);
}

} // namespace pelmar41::review
