// Writes a chart as a PNG image or a one-page PDF, each file written beside its target and
// renamed into place when whole. Needs a QApplication (the offscreen platform will do).
#pragma once

#include <QChart>
#include <QSize>
#include <QString>

namespace pelmar41::review {

inline constexpr QSize kChartFileSize(1200, 700);

// Empty when written, else what went wrong.
QString WriteChartPng(QChart& chart, const QString& path, QSize size = kChartFileSize);
QString WriteChartPdf(QChart& chart, const QString& path, QSize size = kChartFileSize);

// Text to a file, the same way.
QString WriteTextFile(const QString& path, const QByteArray& bytes);

} // namespace pelmar41::review
