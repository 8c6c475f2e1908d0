/*
 * Builds the review's settings from the stored gap length and today's date, and passes the
 * caller's line offset through unchanged.
 */
#include "review/ui/ReviewSettings.h"

#include "upload/protocol/EventLogBuilder.h"

#include <QDate>
#include <QSettings>

namespace pelmar41::review {

ReviewSettings ReviewSettingsForToday(std::int32_t lineOffset) {
    ReviewSettings settings;
    const QSettings stored;
    bool ok = false;
    const int gapDays = stored.value(QStringLiteral("Review/GapDays"), 3).toInt(&ok);
    // A stored value that is not a number, or is zero or negative, falls back to 3 days.
    settings.gapDays = ok && gapDays > 0 ? gapDays : 3;
    const QDate today = QDate::currentDate();
    settings.lastPlausibleDay = DaysFromCivil(today.year(), today.month(), today.day());
    settings.lineOffset = lineOffset;
    return settings;
}

} // namespace pelmar41::review
