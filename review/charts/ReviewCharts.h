// The review's three charts as Qt Charts objects, built from the review model: the months (stacked
// non-compliant events with the tests as a line on a second axis), the readings over time (passes
// and fails), and the failed tests by weekday and hour. The window shows them; `pelmar41 review
// --charts` writes them as PNG and PDF.
#pragma once

#include "review/model/ReviewModel.h"

#include <QChart>
#include <QString>
#include <array>
#include <memory>

namespace pelmar41::review {

enum class ChartKind { Months, Readings, WeekdayHour };
inline constexpr std::array<ChartKind, 3> kChartKinds = {ChartKind::Months, ChartKind::Readings,
                                                         ChartKind::WeekdayHour};

// "months", "readings", "weekday-hour": the file names of the written charts.
QString ChartFileStem(ChartKind kind);

// identity: whose log it is ("P41A00000012345 (2025-01 to 2026-02)"), on a second title line.
std::unique_ptr<QChart> MakeChart(const ReviewModel& model, ChartKind kind,
                                  const QString& identity = {});
std::unique_ptr<QChart> MakeMonthChart(const ReviewModel& model, const QString& identity = {});
std::unique_ptr<QChart> MakeReadingsChart(const ReviewModel& model, const QString& identity = {});
std::unique_ptr<QChart> MakeWeekdayHourChart(const ReviewModel& model,
                                             const QString& identity = {});

// The x value (msecs since the epoch, as the date-time axis reads local time) of a reading.
qreal ReadingChartTime(std::int64_t deviceSeconds);

// The range of the readings chart's time axis: the upload's first to last day.
std::pair<qreal, qreal> ReadingsTimeRange(const ReviewModel& model);

} // namespace pelmar41::review
