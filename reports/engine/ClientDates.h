// The two dates of the client's details, as dates: "YYYY-MM-DD", a day of the calendar, the
// interlock fitted no later than today and the driver born at a plausible time (between 120 and
// 14 years ago). Messages name the field, never the value given (a person's data).
#pragma once

#include "reports/engine/ClientDetails.h"

#include <QDate>
#include <optional>
#include <string>
#include <string_view>

namespace pelmar41 {

inline constexpr int kOldestDriverYears = 120;
inline constexpr int kYoungestDriverYears = 14;

// Whether the field holds a date.
constexpr bool IsClientDateField(ClientField field) {
    return field == ClientField::Born || field == ClientField::Fitted;
}

// The earliest and latest day the field takes on `today`.
QDate EarliestClientDate(ClientField field, const QDate& today);
QDate LatestClientDate(ClientField field, const QDate& today);

// The day "YYYY-MM-DD" names, or an invalid date for any other text.
QDate ClientDateOf(std::string_view value);

// Why the value cannot be the field's date, or nothing (also for an empty value, which forgets
// the field, and for a field that holds no date).
std::optional<std::string> ClientDateProblem(ClientField field, std::string_view value,
                                             const QDate& today);

} // namespace pelmar41
