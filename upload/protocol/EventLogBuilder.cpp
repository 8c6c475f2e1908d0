#include "upload/protocol/EventLogBuilder.h"

#include <algorithm>
#include <array>

namespace pelmar41 {
namespace {

// Positions in the record text "Z2025-03-14 08:15:02 PT ".
constexpr std::size_t kDataPosition = 24;
// Unrecognised lines are kept only as far as a reader needs to recognise them.
constexpr std::size_t kUnrecognisedTextLength = 60;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number written at text[pos, pos + width), or -1 when it is not all digits.
int Number(std::string_view text, std::size_t pos, std::size_t width) {
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (!IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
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

std::int32_t DaysFromCivil(int year, int month, int day) {
    // Howard Hinnant's days_from_civil.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void AddEventToLog(EventLog& log, std::string_view line, std::int32_t lineNumber, int label,
                   bool counted) {
    if (!counted) {
        if (static_cast<std::size_t>(log.uncountedKept) >= EventLog::kMostDamageKept) {
            NoteLineNotKept(log, lineNumber);
            return;
        }
        ++log.uncountedKept;
    }
    LoggedEvent event;
    event.line = lineNumber;
    event.label = static_cast<std::int8_t>(label);
    event.flags = counted ? LoggedEvent::kCounted : 0;
    if (line.size() >= kDataPosition && line[5] == '-' && line[8] == '-' && line[11] == ' ' &&
        line[14] == ':' && line[17] == ':') {
        const int year = Number(line, 1, 4);
        const int month = Number(line, 6, 2);
        const int day = Number(line, 9, 2);
        if (year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month)) {
            event.day = DaysFromCivil(year, month, day);
        }
        const int hour = Number(line, 12, 2);
        const int minute = Number(line, 15, 2);
        const int second = Number(line, 18, 2);
        if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59) {
            event.second = (hour * 60 + minute) * 60 + second;
        }
    }
    const std::string_view data =
        line.size() > kDataPosition ? line.substr(kDataPosition) : std::string_view();
    const std::size_t space = data.find(' ');
    if (space != std::string_view::npos) {
        event.reading = ParseReading(data.substr(0, space));
        event.temperature = ParseTemperature(data.substr(space + 1));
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
