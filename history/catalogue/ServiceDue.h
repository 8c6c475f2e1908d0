// Which interlocks are due for service: each interlock's next due date follows from its last
// visit (the newest visit pack made from one of its uploads) and its service interval. Worked out
// against a day handed in, so that the same facts always give the same list.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41 {

// The interval when neither the interlock nor its office has one.
inline constexpr int kDefaultServiceDays = 30;
// The intervals an agent may set, in days.
inline constexpr int kMinServiceDays = 1;
inline constexpr int kMaxServiceDays = 3650;
// How far ahead `history --due` and the Due view look when not told: a week of visits to plan.
inline constexpr int kDefaultDueWithinDays = 7;

// What the catalogue knows of one interlock for its service.
struct ServiceFacts {
    std::string serialNo;
    std::chrono::sys_days firstUpload{};            // the day of its first upload
    std::optional<std::chrono::sys_days> lastVisit; // the day of its newest visit pack
    std::optional<int> intervalDays;                // set for this interlock
    std::string driver;                             // "" when not known
    std::optional<int> officeIntervalDays;          // set for the interlock's office
};

enum class DueState { Overdue, DueToday, DueSoon };

struct ServiceDue {
    std::string serialNo;
    std::string driver;
    std::chrono::sys_days dueDate{};
    std::optional<std::chrono::sys_days> lastVisit; // none: never visited
    int intervalDays = kDefaultServiceDays;
    int daysLeft = 0; // negative: days overdue
    DueState state = DueState::DueSoon;
};

// The interval that applies: the interlock's own, else its office's (officeDays when given, else
// the facts'), else the default.
[[nodiscard]] int ServiceInterval(const ServiceFacts& facts, std::optional<int> officeDays);

// One interlock's next due date, as of `today`. Never visited, it is due one interval after its
// first upload (the day it was first seen).
[[nodiscard]] ServiceDue DueOf(const ServiceFacts& facts, std::chrono::sys_days today,
                               std::optional<int> officeDays = std::nullopt);

// The interlocks overdue or due within `withinDays` of today (today itself included), the most
// overdue first, then by due date and serial number.
[[nodiscard]] std::vector<ServiceDue> DueList(const std::vector<ServiceFacts>& interlocks,
                                              std::chrono::sys_days today, int withinDays,
                                              std::optional<int> officeDays = std::nullopt);

// "YYYY-MM-DD".
[[nodiscard]] std::string DayText(std::chrono::sys_days day);
// The day of a "YYYY-MM-DD..." text, or nothing when it is no valid date.
[[nodiscard]] std::optional<std::chrono::sys_days> DayOfText(const std::string& text);
// Today in local time.
[[nodiscard]] std::chrono::sys_days LocalToday();

// "overdue by 3 days", "due today", "due in 5 days", "due in 1 day".
[[nodiscard]] std::string DueStateText(const ServiceDue& due);
// "2026-11-02" or "never visited".
[[nodiscard]] std::string LastVisitText(const ServiceDue& due);

} // namespace pelmar41
