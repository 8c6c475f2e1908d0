/*
 * Checks the two client dates, the date of birth and the interlock fitting date, against the
 * calendar and against ranges measured from today. ClientDateOf accepts only strict YYYY-MM-DD
 * text. ClientDateProblem returns a message for the first problem it finds, or nothing, using the
 * bounds EarliestClientDate and LatestClientDate give.
 */
#include "reports/engine/ClientDates.h"

#include <algorithm>

namespace pelmar41 {
namespace {

// An interlock fitted before this day is a mistyped year.
const QDate kFirstFitting(1980, 1, 1);

// The field's key, used to name the field in messages.
std::string Named(ClientField field) {
    return std::string(InfoOf(field).key);
}

} // namespace

// For Born the bound moves with today by kOldestDriverYears; every other field uses the fixed
// first fitting day.
QDate EarliestClientDate(ClientField field, const QDate& today) {
    return field == ClientField::Born ? today.addYears(-kOldestDriverYears) : kFirstFitting;
}

QDate LatestClientDate(ClientField field, const QDate& today) {
    return field == ClientField::Born ? today.addYears(-kYoungestDriverYears) : today;
}

QDate ClientDateOf(std::string_view value) {
    // The shape check rejects texts such as "2024-2-3" before parsing; "2024-02-30" passes it and
    // is then refused by QDate as no calendar day.
    const bool shaped = value.size() == 10 && value[4] == '-' && value[7] == '-' &&
                        std::all_of(value.begin(), value.end(),
                                    [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (!shaped) {
        return {};
    }
    return QDate::fromString(QString::fromLatin1(value.data(), 10), Qt::ISODate);
}

std::optional<std::string> ClientDateProblem(ClientField field, std::string_view value,
                                             const QDate& today) {
    // Fields that hold no date and empty values are not checked here.
    if (!IsClientDateField(field) || value.empty()) {
        return std::nullopt;
    }
    const QDate date = ClientDateOf(value);
    if (!date.isValid()) {
        return "the " + Named(field) + " date must be a day of the calendar, YYYY-MM-DD";
    }
    // A future fitting date is reported before a too-early one.
    if (field == ClientField::Fitted && date > today) {
        return std::string("the fitted date is in the future");
    }
    if (field == ClientField::Fitted && date < EarliestClientDate(field, today)) {
        return "the fitted date is before " +
               EarliestClientDate(field, today).toString(Qt::ISODate).toStdString();
    }
    if (field == ClientField::Born &&
        (date < EarliestClientDate(field, today) || date > LatestClientDate(field, today))) {
        return "the born date would make the driver younger than " +
               std::to_string(kYoungestDriverYears) + " or older than " +
               std::to_string(kOldestDriverYears) + " years";
    }
    return std::nullopt;
}

} // namespace pelmar41
