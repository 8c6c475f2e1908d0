// Writes a chart as a PNG image or a one-page PDF, each file written beside its target and
// renamed into place when whole. Needs a QApplication (the offscreen platform will do).
#pragma once

#include <QChart>
#include <QSize>
#include <QString>
#include <filesystem>

namespace pelmar41::review {

inline constexpr QSize kChartFileSize(1200, 700);

// Empty when written, else what went wrong. A path is the file name's bytes as they are; a QString
// is encoded as the system names files.
QString WriteChartPng(QChart& chart, const std::filesystem::path& path,
                      QSize size = kChartFileSize);
QString WriteChartPdf(QChart& chart, const std::filesystem::path& path,
                      QSize size = kChartFileSize);
QString WriteChartPng(QChart& chart, const QString& path, QSize size = kChartFileSize);
QString WriteChartPdf(QChart& chart, const QString& path, QSize size = kChartFileSize);

// Text to a file, the same way.
QString WriteTextFile(const std::filesystem::path& path, const QByteArray& bytes);
QString WriteTextFile(const QString& path, const QByteArray& bytes);

} // namespace pelmar41::review
