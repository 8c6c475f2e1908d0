// The one place that makes the review's counts of an event log, fed its events one at a time in
// the log's order: the first and last counted day, the failed tests by weekday and hour, the
// readings with their unit; then the months and totals from the tables' monthly counts. Both the
// review of a log held whole (BuildReview) and that of a log read a line at a time use it.
#pragma once

#include "review/model/ReviewModel.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace pelmar41::review {

// A counted event whose reading the chart of readings shows.
[[nodiscard]] bool ShowsReading(const LoggedEvent& event);

class ReviewCounter {
public:
    // Readings::Left makes no readings (nothing per event is held): for a review without charts.
    enum class Readings : bool { Kept, Left };

    ReviewCounter(const ReviewSettings& settings, Readings readings);

    // Room for this many readings (ShowsReading), made at once.
    void ReserveReadings(std::size_t count);
    // The next event of the event log, its text there (EventLog::TextOf) and its index there.
    void Event(const LoggedEvent& event, std::string_view text, std::uint32_t place);
    // The model of the tables (whose monthly counts give the months and totals), without findings.
    [[nodiscard]] ReviewModel Finish(std::shared_ptr<const ReportTables> tables);

private:
    ReviewModel m_model;
    Readings m_readings;
    std::int32_t m_first = INT32_MAX;
    std::int32_t m_last = INT32_MIN;
};

} // namespace pelmar41::review
