// The scales of the review's charts, as plain numbers: round tick steps, the ticks of a time axis
// (month starts, or days or hours when zoomed in), the readings' scale that leaves out the few
// readings far above the rest, and the fail threshold a log implies.
#pragma once

#include "review/model/ReviewModel.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelmar41::review {

// A round step (1, 2, 2.5 or 5 times a power of ten, never below minStep) that cuts span into at
// most maxTicks steps.
double NiceStep(double span, int maxTicks, double minStep = 0);

// The top of an axis from 0 that shows `highest` with a little room: a multiple of its step.
struct NiceScale {
    double top = 1;
    double step = 0.2;
};
NiceScale NiceScaleFor(double highest, int maxTicks, double minStep = 0);

struct TimeTick {
    qint64 msecs = 0; // msecs since the epoch, as the local time reads
    QString label;    // unique on the axis
};

// Ticks within [first, last]: month starts ("2025-02"; "2025" a year apart or more) while the
// range holds two or more of them, else day starts ("2025-02-14"), else hours ("02-14 13:00");
// at most maxTicks.
std::vector<TimeTick> TimeTicks(qint64 first, qint64 last, int maxTicks);

// The readings chart's vertical scale. A handful of readings far above the rest (a device's
// self-test at 5.000 mg/L) would flatten every real one onto the axis: they are drawn at the top
// edge and counted instead.
struct ReadingScale {
    double top = 1; // in the reading unit
    double step = 0.2;
    std::int32_t above = 0;              // readings above top
    double highestAbove = 0;             // the highest of them
    std::optional<double> failThreshold; // the lowest failed reading, when no pass below the
                                         // top of the scale reaches it
};
ReadingScale ScaleForReadings(const std::vector<ReadingPoint>& readings);

} // namespace pelmar41::review
