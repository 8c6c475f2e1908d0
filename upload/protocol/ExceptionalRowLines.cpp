#include "upload/protocol/ExceptionalRowLines.h"

#include "upload/protocol/Calendar.h"
#include "upload/protocol/EventRecord.h"
#include "upload/protocol/EventTally.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>

namespace pelmar41 {

std::optional<EventRow> ExceptionalRowOfLine(std::string_view line, bool withText) {
    if (line.empty() || static_cast<std::uint8_t>(line.front()) != kInterlockLayout.eventKind ||
        line.size() > kEventDataPosition + kLongestCellText) {
        return std::nullopt;
    }
    // Most lines are passed tests: their code is looked at before their date and time are read.
    const std::size_t code = kInterlockLayout.code.position;
    if (line.size() < kInterlockLayout.textLength) {
        return std::nullopt;
    }
    if (const std::optional<Event> event = EventForCode(line[code], line[code + 1]);
        !event || !EventInfo(*event).exceptional) {
        return std::nullopt;
    }
    const EventRecord record = ParseRecordText(line);
    if (!record.event || !record.DateTimeValid() || !EventInfo(*record.event).exceptional) {
        return std::nullopt;
    }
    const RecordDateTime& when = record.when;
    EventRow row{DaysFromCivil(when.year, when.month, when.day),
                 (when.hour * 60 + when.minute) * 60 + when.second,
                 *record.event,
                 {}};
    if (withText) {
        const std::string_view data = line.substr(std::min(line.size(), kEventDataPosition));
        row.data.reserve(data.size());
        AppendLatin1AsUtf8(data, row.data);
    }
    return row;
}

void ExceptionalRowOrder::Line(std::string_view line) {
    if (!line.empty() &&
        static_cast<std::uint8_t>(line.front()) == kInterlockLayout.identificationKind) {
        *this = ExceptionalRowOrder(); // a new upload begins
        return;
    }
    std::optional<EventRow> row = ExceptionalRowOfLine(line, false);
    if (!row) {
        return;
    }
    if (m_last &&
        (row->day < m_last->day || (row->day == m_last->day && row->second < m_last->second))) {
        m_inOrder = false;
    }
    m_last = std::move(row);
}

} // namespace pelmar41
