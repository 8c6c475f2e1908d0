#include "review/model/ReviewModel.h"

#include "upload/protocol/DateText.h"
#include "upload/protocol/EventLogBuilder.h"

#include <algorithm>
#include <limits>

namespace pelmar41::review {
namespace {

// The unit of the event's reading as its line shows it ("0.023mg/L +23.5C" -> "mg/L").
std::string UnitOf(const EventLog& log, const LoggedEvent& event) {
    const std::string_view data = ShownData(log, event);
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
        for (std::size_t i = 0; i < kEventLabels.size(); ++i) {
            model.totals[i] += CountOf(counts, static_cast<Label>(i));
        }
        model.months.push_back(std::move(row));
    }
}

// A counted event whose reading the chart of readings shows.
bool ShowsReading(const LoggedEvent& event) {
    return (event.flags & LoggedEvent::kCounted) != 0 &&
           ((1U << event.label) & kReadingLabels) != 0 && event.reading != LoggedEvent::kNoValue;
}

void AddEvents(const EventLog& log, ReviewModel& model) {
    std::int32_t first = std::numeric_limits<std::int32_t>::max();
    std::int32_t last = std::numeric_limits<std::int32_t>::min();
    // Made at its size at once: a long log's readings are not held twice while they grow.
    model.readings.reserve(static_cast<std::size_t>(
        std::count_if(log.events.begin(), log.events.end(), ShowsReading)));
    for (std::size_t i = 0; i < log.events.size(); ++i) {
        const LoggedEvent& event = log.events[i];
        if ((event.flags & LoggedEvent::kCounted) == 0) {
            continue;
        }
        first = std::min(first, event.day);
        last = std::max(last, event.day);
        const std::uint32_t bit = 1U << event.label;
        if ((bit & kFailedTestLabels) != 0) {
            ++model.failedByWeekdayHour[static_cast<std::size_t>(WeekdayOf(event.day))]
                                       [static_cast<std::size_t>(event.second / 3600)];
        }
        if (!ShowsReading(event)) {
            continue;
        }
        if (model.readingUnit.empty()) {
            model.readingUnit = UnitOf(log, event);
        }
        model.readings.push_back({static_cast<std::int64_t>(event.day) * 86400 + event.second,
                                  event.reading, static_cast<std::uint32_t>(i),
                                  (bit & kFailedTestLabels) != 0});
    }
    if (first <= last) {
        model.firstDay = first;
        model.lastDay = last;
    }
}

} // namespace

ReviewModel BuildReview(std::shared_ptr<const ReportTables> tables,
                        const ReviewSettings& settings) {
    ReviewModel model;
    model.tables = tables ? std::move(tables) : std::make_shared<const ReportTables>();
    model.lineOffset = settings.lineOffset;
    AddMonths(*model.tables, model);
    AddEvents(model.Log(), model);
    model.findings =
        FindFindings(model.Log(), {settings.gapDays, settings.lastPlausibleDay, settings.lineOffset,
                                   settings.firstFindingLine, settings.lastFindingLine});
    return model;
}

} // namespace pelmar41::review
