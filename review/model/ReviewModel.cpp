/*
 * Builds the review of a log held whole. Every event of the tables' event log goes through a
 * ReviewCounter that keeps readings, and the integrity findings come from FindFindings over the
 * same log. The counter's model then takes the tables and the findings.
 */
#include "review/model/ReviewModel.h"

#include "review/model/ReviewCounter.h"

#include <algorithm>

namespace pelmar41::review {

ReviewModel BuildReview(std::shared_ptr<const ReportTables> tables,
                        const ReviewSettings& settings) {
    if (!tables) {
        tables = std::make_shared<const ReportTables>();
    }
    const EventLog& log = tables->eventLog;
    ReviewCounter counter(settings, ReviewCounter::Readings::Kept);
    // Made at its size at once: a long log's readings are not held twice while they grow.
    counter.ReserveReadings(static_cast<std::size_t>(
        std::count_if(log.events.begin(), log.events.end(), ShowsReading)));
    // Each event's place is its index in the log, which the reading points keep as their event
    // index.
    for (std::size_t i = 0; i < log.events.size(); ++i) {
        counter.Event(log.events[i], log.TextOf(log.events[i]), static_cast<std::uint32_t>(i));
    }
    std::vector<Finding> findings =
        FindFindings(log, {settings.gapDays, settings.lastPlausibleDay, settings.lineOffset,
                           settings.firstFindingLine, settings.lastFindingLine});
    // The tables are moved into the model only after the log, read through a reference into them,
    // has been walked and searched for findings.
    ReviewModel model = counter.Finish(std::move(tables));
    model.findings = std::move(findings);
    return model;
}

} // namespace pelmar41::review
