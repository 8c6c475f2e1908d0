/*
 * Turns a saved log's event lines into the Exceptional report's rows one line at a time, so no row
 * need be held. ExceptionalRowOrder follows those rows through the lines to tell whether the last
 * upload's rows come in time order.
 */
#include "upload/protocol/ExceptionalRowLines.h"

#include "upload/protocol/EventRecord.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/LogLines.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/UploadEvents.h"

namespace pelmar41 {

std::optional<EventRow> ExceptionalRowOfLine(std::string_view line, bool withText) {
    if (line.empty() || KindOfLine(line) != LogLineKind::Event) {
        return std::nullopt;
    }
    // Most lines are passed tests: their code is looked at before their date and time are read.
    const std::size_t code = kInterlockLayout.code.position;
    // A line shorter than the 24 record characters has no whole code to read, so the two code
    // bytes at positions 21 and 22 are only indexed after this check.
    if (line.size() < kInterlockLayout.textLength) {
        return std::nullopt;
    }
    if (const std::optional<Event> event = EventForCode(line[code], line[code + 1]);
        !event || !EventInfo(*event).exceptional) {
        return std::nullopt;
    }
    const EventRecord record = ParseRecordText(line);
    // The code test above only filters; the parsed record must also have a real date and time, and
    // a known exceptional event.
    if (!CountedInTables(record) || !EventInfo(*record.event).exceptional) {
        return std::nullopt;
    }
    return ExceptionalRowOf(record, line, withText);
}

void ExceptionalRowOrder::Line(std::string_view line) {
    if (!line.empty() && KindOfLine(line) == LogLineKind::Banner) {
        *this = ExceptionalRowOrder(); // a new upload begins
        return;
    }
    std::optional<EventRow> row = ExceptionalRowOfLine(line, false);
    if (!row) {
        return;
    }
    // Only a strictly earlier moment breaks the order: day 20000 second 200 followed by day 20000
    // second 100 does, two rows of one second do not. Once false, the flag stays false until the
    // next banner.
    if (m_last &&
        (row->day < m_last->day || (row->day == m_last->day && row->second < m_last->second))) {
        m_inOrder = false;
    }
    m_last = std::move(row);
}

} // namespace pelmar41
