/*
 * Accumulates a review's counts from events passed one at a time through Event, then Finish moves
 * the model out and adds the months and totals from the tables' monthly counts. Event skips
 * uncounted events. For counted ones it widens the first and last day range and counts failed
 * tests by weekday and hour. For events with a shown reading it takes the unit from the first such
 * event and, when readings are kept, appends a time-stamped point. Finish moves the counter's
 * model out, so it ends the counter's use.
 */
#include "review/model/ReviewCounter.h"

#include "upload/protocol/DateText.h"
#include "upload/protocol/EventLogBuilder.h"

#include <algorithm>

namespace pelmar41::review {
namespace {

// The unit of the event's reading as its line shows it ("0.023mg/L +23.5C" -> "mg/L").
std::string UnitOf(const LoggedEvent& event, std::string_view text) {
    const std::string_view data = ShownData(event, text);
    // The unit is looked up from the shown data up to the first space; with no space, find gives
    // npos and substr keeps the whole data. An unknown unit gives an empty string.
    const ReadingUnitInfo* unit = ShownReadingUnit(data.substr(0, data.find(' ')));
    return unit != nullptr ? std::string(unit->name) : std::string();
}

void AddMonths(const ReportTables& tables, ReviewModel& model) {
    model.months.reserve(tables.monthlyCounts.size());
    for (const auto& [month, counts] : tables.monthlyCounts) {
        MonthRow row;
        row.month = MonthText(month);
        for (std::size_t i = 0; i < kMonthSeries.size(); ++i) {
            row.nonCompliant[i] = CountOf(counts, kMonthSeries[i]);
        }
        for (const Label label : kTestLabels) {
            row.tests += CountOf(counts, label);
        }
        // Every label's count in every month is added to the model's totals, so the totals cover
        // all months of the tables, not just the counted events seen by Event.
        for (std::size_t i = 0; i < kEventLabels.size(); ++i) {
            model.totals[i] += CountOf(counts, static_cast<Label>(i));
        }
        model.months.push_back(std::move(row));
    }
}

} // namespace

bool ShowsReading(const LoggedEvent& event) {
    return (event.flags & LoggedEvent::kCounted) != 0 &&
           ((1U << event.label) & kReadingLabels) != 0 && event.reading != LoggedEvent::kNoValue;
}

ReviewCounter::ReviewCounter(const ReviewSettings& settings, Readings readings)
    : m_readings(readings) {
    m_model.lineOffset = settings.lineOffset;
}

void ReviewCounter::ReserveReadings(std::size_t count) {
    if (m_readings == Readings::Kept) {
        m_model.readings.reserve(count);
    }
}

void ReviewCounter::Event(const LoggedEvent& event, std::string_view text, std::uint32_t place) {
    if ((event.flags & LoggedEvent::kCounted) == 0) {
        return;
    }
    m_first = std::min(m_first, event.day);
    m_last = std::max(m_last, event.day);
    // Labels index bits of a 32-bit mask, as kReadingLabels and kFailedTestLabels do. The hour is
    // event.second / 3600, e.g. second 45000 gives hour 12.
    const std::uint32_t bit = 1U << event.label;
    if ((bit & kFailedTestLabels) != 0) {
        ++m_model.failedByWeekdayHour[static_cast<std::size_t>(WeekdayOf(event.day))]
                                     [static_cast<std::size_t>(event.second / 3600)];
    }
    if (!ShowsReading(event)) {
        return;
    }
    // Only the first shown reading sets the unit; later events leave it as it is.
    if (m_model.readingUnit.empty()) {
        m_model.readingUnit = UnitOf(event, text);
    }
    if (m_readings == Readings::Kept) {
        // The time is day * 86400 + second, widened to 64 bits before the multiply, e.g. day 2 at
        // second 60 gives 172860.
        m_model.readings.push_back({static_cast<std::int64_t>(event.day) * 86400 + event.second,
                                    event.reading, place, (bit & kFailedTestLabels) != 0});
    }
}

ReviewModel ReviewCounter::Finish(std::shared_ptr<const ReportTables> tables) {
    ReviewModel model = std::move(m_model);
    // A null tables pointer becomes empty tables, so AddMonths and Log() have tables to read.
    model.tables = tables ? std::move(tables) : std::make_shared<const ReportTables>();
    AddMonths(*model.tables, model);
    // m_first starts at INT32_MAX and m_last at INT32_MIN, so m_first <= m_last holds only after
    // at least one counted event; without one both days stay 0.
    if (m_first <= m_last) {
        model.firstDay = m_first;
        model.lastDay = m_last;
    }
    return model;
}

} // namespace pelmar41::review
