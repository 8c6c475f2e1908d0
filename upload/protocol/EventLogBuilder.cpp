#include "upload/protocol/EventLogBuilder.h"

#include <algorithm>

namespace pelmar41 {
namespace {

// Where the data (reading and temperature as shown) starts in an event line.
constexpr std::size_t kDataPosition = kInterlockLayout.textLength;
// Unrecognised lines are kept only as far as a reader needs to recognise them.
constexpr std::size_t kUnrecognisedTextLength = 60;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number "d.ddd" (any number of digits each side, at most three decimals used) in
// thousandths; the rest of the text after it in `rest`. kNoValue without a leading digit.
std::int32_t Thousandths(std::string_view text, std::string_view& rest) {
    std::size_t pos = 0;
    std::int64_t value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && value < 1'000'000) {
        value = value * 10 + (text[pos++] - '0');
    }
    if (pos == 0) {
        rest = text;
        return LoggedEvent::kNoValue;
    }
    value *= 1000;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::int64_t scale = 100;
        while (pos < text.size() && IsDigit(text[pos])) {
            value += (text[pos++] - '0') * scale;
            scale /= 10;
        }
    }
    rest = text.substr(pos);
    return static_cast<std::int32_t>(value);
}

// "0.023mg/L": the reading in thousandths, when a unit follows the number.
std::int32_t ParseReading(std::string_view token) {
    std::string_view unit;
    const std::int32_t value = Thousandths(token, unit);
    return unit.empty() ? LoggedEvent::kNoValue : value;
}

// "+23.5C", "-40.00F": the temperature in hundredths.
std::int32_t ParseTemperature(std::string_view token) {
    if (token.size() < 3 || (token.front() != '+' && token.front() != '-') ||
        (token.back() != 'C' && token.back() != 'F')) {
        return LoggedEvent::kNoValue;
    }
    std::string_view rest;
    const std::int32_t thousandths = Thousandths(token.substr(1, token.size() - 2), rest);
    if (thousandths == LoggedEvent::kNoValue || !rest.empty()) {
        return LoggedEvent::kNoValue;
    }
    return (token.front() == '-' ? -1 : 1) * (thousandths / 10);
}

void NoteLineNotKept(EventLog& log, std::int32_t lineNumber) {
    if (log.linesNotKept++ == 0) {
        log.firstLineNotKept = lineNumber;
    }
}

void AppendText(EventLog& log, std::string_view text, LoggedEvent& event) {
    event.textOffset = static_cast<std::uint32_t>(log.text.size());
    event.textLength = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), UINT16_MAX));
    log.text.append(text.substr(0, event.textLength));
}

} // namespace

void AddEventToLog(EventLog& log, const EventRecord& record, std::string_view line, bool counted) {
    if (!counted) {
        if (static_cast<std::size_t>(log.uncountedKept) >= EventLog::kMostDamageKept) {
            NoteLineNotKept(log, record.line);
            return;
        }
        ++log.uncountedKept;
    }
    LoggedEvent event;
    event.line = record.line;
    event.label = record.event ? static_cast<std::int8_t>(IndexOf(*record.event)) : -1;
    event.flags = counted ? LoggedEvent::kCounted : 0;
    const DateTimeProblem problem = record.dateTimeProblem;
    if (problem != DateTimeProblem::NoRecord && problem != DateTimeProblem::CutShort &&
        problem != DateTimeProblem::NotWritten) {
        // Each of date and time counts when it is a real one, whatever the other.
        const RecordDateTime& when = record.when;
        const bool valid = record.DateTimeValid(); // both checked already
        if (valid || (when.year >= 0 && IsCalendarDate(when.year, when.month, when.day))) {
            event.day = DaysFromCivil(when.year, when.month, when.day);
        }
        if (valid || (when.hour >= 0 && when.hour <= 23 && when.minute >= 0 && when.minute <= 59 &&
                      when.second >= 0 && when.second <= 59)) {
            event.second = (when.hour * 60 + when.minute) * 60 + when.second;
        }
    }
    const std::string_view data =
        line.size() > kDataPosition ? line.substr(kDataPosition) : std::string_view();
    // The record's parser has said which of the reading and the temperature are values; their
    // numbers are taken as the line shows them, in its units.
    const std::size_t space = data.find(' ');
    if (space != std::string_view::npos) {
        if (record.reading.state == FieldState::Present) {
            event.reading = ParseReading(data.substr(0, space));
        }
        if (record.temperature.state == FieldState::Present) {
            event.temperature = ParseTemperature(data.substr(space + 1));
        }
    }
    if (line.find('?') != std::string_view::npos) {
        event.flags |= LoggedEvent::kReplacedBytes;
    }
    const bool whole =
        !counted || (event.flags & LoggedEvent::kReplacedBytes) != 0 || line.size() < kDataPosition;
    if (whole) {
        event.flags |= LoggedEvent::kWholeLine;
        AppendText(log, line, event);
    } else {
        AppendText(log, data, event);
    }
    log.events.push_back(event);
}

std::string_view ShownData(const EventLog& log, const LoggedEvent& event) {
    return ShownData(event, log.TextOf(event));
}

std::string_view ShownData(const LoggedEvent& event, std::string_view text) {
    if ((event.flags & LoggedEvent::kWholeLine) == 0) {
        return text;
    }
    return text.size() > kDataPosition ? text.substr(kDataPosition) : std::string_view();
}

void AddUnrecognisedLineToLog(EventLog& log, std::string_view line, std::int32_t lineNumber) {
    if (log.unrecognisedLines.size() >= EventLog::kMostDamageKept) {
        NoteLineNotKept(log, lineNumber);
        return;
    }
    log.unrecognisedLines.push_back(
        {lineNumber, std::string(line.substr(0, std::min(line.size(), kUnrecognisedTextLength)))});
}

void AddDroppedBytesToLog(EventLog& log, std::int32_t afterLine, std::int32_t count) {
    if (log.droppedBytes.size() >= EventLog::kMostDamageKept) {
        if (log.droppedNotKept++ == 0) {
            log.firstDroppedNotKept = afterLine;
        }
        return;
    }
    log.droppedBytes.push_back({afterLine, count});
}

} // namespace pelmar41
