/*
 * Works out service due dates from each interlock's ServiceFacts against a day passed in, so the
 * same facts and day always give the same list. DueOf picks the interval with ServiceInterval,
 * counts it from the last visit or the first upload and classifies the days left. DueList applies
 * DueOf to every interlock, keeps those inside the window and sorts them. The other functions read
 * and write days as "YYYY-MM-DD" text and supply today's local date.
 */
#include "history/catalogue/ServiceDue.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace pelmar41 {

int ServiceInterval(const ServiceFacts& facts, std::optional<int> officeDays) {
    // Precedence: the interlock's own days, then the officeDays argument, then the facts' office
    // days, then kDefaultServiceDays. With no own interval, officeDays 14 and facts' 21, the
    // result is 14.
    const std::optional<int> office = officeDays ? officeDays : facts.officeIntervalDays;
    return facts.intervalDays.value_or(office.value_or(kDefaultServiceDays));
}

ServiceDue DueOf(const ServiceFacts& facts, std::chrono::sys_days today,
                 std::optional<int> officeDays) {
    ServiceDue due;
    due.serialNo = facts.serialNo;
    due.driver = facts.driver;
    due.lastVisit = facts.lastVisit;
    due.intervalDays = ServiceInterval(facts, officeDays);
    // Never visited, the count starts at the first upload: first upload on day D with interval 30
    // is due on D+30, and on day D+33 daysLeft is -3, which is Overdue.
    due.dueDate = facts.lastVisit.value_or(facts.firstUpload) + std::chrono::days(due.intervalDays);
    due.daysLeft = static_cast<int>((due.dueDate - today).count());
    // DueSoon covers every positive daysLeft, however far off; DueList does the limiting.
    due.state = due.daysLeft < 0    ? DueState::Overdue
                : due.daysLeft == 0 ? DueState::DueToday
                                    : DueState::DueSoon;
    return due;
}

std::vector<ServiceDue> DueList(const std::vector<ServiceFacts>& interlocks,
                                std::chrono::sys_days today, int withinDays,
                                std::optional<int> officeDays) {
    std::vector<ServiceDue> list;
    for (const ServiceFacts& facts : interlocks) {
        ServiceDue due = DueOf(facts, today, officeDays);
        // With withinDays 7, daysLeft 7 is kept and 8 dropped; with withinDays 0 or more, every
        // overdue interlock stays.
        if (due.daysLeft > withinDays) {
            continue;
        }
        list.push_back(std::move(due));
    }
    // All due dates are measured from the same today, so the earliest due date is also the most
    // overdue.
    std::sort(list.begin(), list.end(), [](const ServiceDue& a, const ServiceDue& b) {
        return std::tie(a.dueDate, a.serialNo) < std::tie(b.dueDate, b.serialNo);
    });
    return list;
}

std::string DayText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    // Ten characters and the terminator fit; snprintf cuts a longer year instead of overflowing.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<std::chrono::sys_days> DayOfText(const std::string& text) {
    // "YYYY-MM-DD", then the end or a time ("T...", " ...").
    const auto digits = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return -1;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // Needs at least ten characters before digits reads by index, and after them only the end, 'T'
    // or a space.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        (text.size() > 10 && text[10] != 'T' && text[10] != ' ')) {
        return std::nullopt;
    }
    // digits gives -1 for any non-digit, so a sign such as "+1" is refused.
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Refuses month 13, day 31 of a 30-day month and 29 February outside a leap year.
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date);
}

std::chrono::sys_days LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form.
    localtime_r(&now, &local);
    // Built from the local calendar fields, so the day is the local date, not the UTC one.
    return std::chrono::sys_days(
        std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                    std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                    std::chrono::day(static_cast<unsigned>(local.tm_mday))});
}

std::string DueStateText(const ServiceDue& due) {
    const auto days = [](int n) { return std::to_string(n) + (n == 1 ? " day" : " days"); };
    switch (due.state) {
    case DueState::Overdue:
        // daysLeft is negative here; negating gives the count shown.
        return "overdue by " + days(-due.daysLeft);
    case DueState::DueToday:
        return "due today";
    default:
        return "due in " + days(due.daysLeft);
    }
}

std::string LastVisitText(const ServiceDue& due) {
    return due.lastVisit ? DayText(*due.lastVisit) : std::string("never visited");
}

} // namespace pelmar41
