/*
 * Tallies event records into per-day counts of each event, kept exceptional rows and, when
 * KeepsLog, an event log, according to m_keep. A line goes in through AddEventLine, which reads it
 * (in full only when a log is kept) and passes it to AddEvent. AddEvent counts it, logs it and, in
 * the modes that keep them, stores exceptional rows. Tables copies the state out. TakeTables moves
 * it out and resets the tally to the same keep mode. FillCounts expands the sparse day counts into
 * full months.
 */
#include "upload/protocol/EventTally.h"

#include "upload/protocol/Calendar.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/EventLogBuilder.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"
#include "upload/protocol/UploadEvents.h"

#include <algorithm>

namespace pelmar41 {
EventRow ExceptionalRowOf(const EventRecord& record, std::string_view line, bool withText) {
    const RecordDateTime& when = record.when;
    // Day numbers come from DaysFromCivil, and the second of the day is counted from midnight, so
    // 08:15:02 gives 29702. *record.event expects the record's code to name an event.
    EventRow row{DaysFromCivil(when.year, when.month, when.day),
                 (when.hour * 60 + when.minute) * 60 + when.second,
                 *record.event,
                 {}};
    if (withText) {
        // The line's bytes are Latin-1 characters (a saved log may come from anywhere): each byte
        // above 0x7F becomes its two-byte UTF-8 form, so the text is valid UTF-8.
        const std::string_view data = line.substr(std::min(line.size(), kEventDataPosition));
        row.data.reserve(data.size());
        AppendLatin1AsUtf8(data, row.data);
    }
    return row;
}

std::optional<std::string_view> EventLabelForCode(std::string_view code) {
    // Codes that are not exactly two characters, or that match no event, have no label.
    if (code.size() != 2) {
        return std::nullopt;
    }
    const std::optional<Event> event = EventForCode(code[0], code[1]);
    if (!event) {
        return std::nullopt;
    }
    return kEventLabels[IndexOf(*event)];
}

void SortByTime(ExceptionalEvents& rows) {
    const auto earlier = [](const EventRow& a, const EventRow& b) {
        return a.day != b.day ? a.day < b.day : a.second < b.second;
    };
    // Already-sorted rows, the usual case for a log in time order, are returned without copying.
    if (std::is_sorted(rows.begin(), rows.end(), earlier)) {
        return;
    }
    // The moments with the rows' places sorted as plain numbers (the place keeps rows of one
    // second in their order), then the rows moved once into that order: cheaper than sorting
    // the rows themselves, which carry their text.
    std::vector<std::uint64_t> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Seconds from 1970 to the end of 2099 take 33 bits; the place the other 31.
        const auto moment = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(rows[i].day) * 86400 + rows[i].second);
        // The moment fills the high bits and the index the low 31. Sorting these numbers orders by
        // time and, within one second, by original place, which makes the sort stable. It assumes
        // fewer than 2^31 rows.
        order.push_back(moment << 31 | i);
    }
    std::sort(order.begin(), order.end());
    ExceptionalEvents sorted;
    for (const std::uint64_t key : order) {
        // The mask recovers the index, so each row is moved exactly once.
        sorted.push_back(std::move(rows[key & ((std::uint64_t{1} << 31) - 1)]));
    }
    rows = std::move(sorted);
}

EventRecord EventTally::ReadEventLine(std::string_view line) const {
    // Only a kept log needs the reading and temperature. Otherwise just the record text is parsed.
    return KeepsLog() ? ParseEventLine(line) : ParseRecordText(line);
}

void EventTally::AddEventLine(std::string_view line, std::int32_t lineNumber) {
    EventRecord record = ReadEventLine(line);
    record.line = lineNumber;
    AddEvent(record, line);
}

void EventTally::AddEvent(const EventRecord& record, std::string_view line) {
    // Every record is counted here, even one the tables then leave out.
    ++m_recordCount;
    const bool counted = CountedInTables(record);
    if (KeepsLog()) {
        AddEventToLog(m_log, record, line, counted);
    }
    // Uncounted records are logged but add nothing to the day counts.
    if (!counted) {
        ++m_uncountedCount;
        return;
    }
    if (m_keep == Keep::CountsOnly) {
        return;
    }
    const RecordDateTime& when = record.when;
    const std::int32_t day = DaysFromCivil(when.year, when.month, when.day);
    // The cached pointer is reused while records share a day, saving a lookup in m_days for each
    // record of the same day.
    if (day != m_cache.day || m_cache.counts == nullptr) {
        m_cache.counts = &m_days[day]; // value-initialised: all zero
        m_cache.day = day;
    }
    const Event event = *record.event;
    ++(*m_cache.counts)[event];
    // Exceptional rows are stored only in the modes not listed here. Every counted event still
    // adds to its day's counts above.
    if (!EventInfo(event).exceptional || m_keep == Keep::Review || m_keep == Keep::ReportCounts) {
        return;
    }
    m_exceptional.push_back(ExceptionalRowOf(record, line));
}

void EventTally::AddUnrecognisedLine(std::string_view line, std::int32_t lineNumber) {
    if (KeepsLog()) {
        AddUnrecognisedLineToLog(m_log, line, lineNumber);
    }
}

void EventTally::AddDroppedBytes(std::int32_t afterLine, std::int32_t count) {
    if (KeepsLog()) {
        AddDroppedBytesToLog(m_log, afterLine, count);
    }
}

ReportTables EventTally::Tables() const {
    ReportTables tables;
    FillCounts(tables);
    tables.exceptionalEvents = m_exceptional;
    SortByTime(tables.exceptionalEvents);
    tables.eventLog = m_log;
    return tables;
}

ReportTables EventTally::TakeTables() {
    ReportTables tables;
    FillCounts(tables);
    tables.exceptionalEvents = std::move(m_exceptional);
    SortByTime(tables.exceptionalEvents);
    tables.eventLog = std::move(m_log);
    *this = EventTally(m_keep);
    return tables;
}

std::int32_t EventTally::MonthSpan() const {
    if (m_days.empty()) {
        return 0;
    }
    // This counts both ends. For example, days in month indexes 5 and 7 give 3.
    return MonthOfDay(m_days.rbegin()->first).index - MonthOfDay(m_days.begin()->first).index + 1;
}

void EventTally::FillCounts(ReportTables& tables) const {
    tables.recordCount = m_recordCount;
    tables.uncountedCount = m_uncountedCount;
    if (m_days.empty()) {
        return;
    }
    const CalendarMonth lastMonth = MonthOfDay(m_days.rbegin()->first);
    // m_days is walked in day order alongside the calendar, one entry for each counted day.
    auto counted = m_days.begin();
    for (CalendarMonth month = MonthOfDay(m_days.begin()->first); month <= lastMonth;
         month = month.Next()) {
        EventCounts monthTotals;
        DayCounts days;
        const std::int32_t firstDay = DaysFromCivil(month.Year(), month.Month(), 1);
        const std::int32_t endDay = firstDay + DaysInMonth(month.Year(), month.Month());
        for (std::int32_t day = firstDay; day < endDay; ++day) {
            EventCounts dayCounts;
            // A day with no records still gets a zeroed entry, so every month's detail lists all
            // of its days.
            if (counted != m_days.end() && counted->first == day) {
                dayCounts = counted->second;
                ++counted;
            }
            monthTotals += dayCounts;
            days.emplace_hint(days.end(), day, dayCounts);
        }
        // Months are produced in ascending order, so a hint at the end places each new entry
        // directly.
        tables.monthlyCounts.emplace_hint(tables.monthlyCounts.end(), month, monthTotals);
        tables.monthDetail.emplace_hint(tables.monthDetail.end(), month, std::move(days));
    }
}

} // namespace pelmar41
