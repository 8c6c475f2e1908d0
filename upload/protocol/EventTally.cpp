#include "upload/protocol/EventTally.h"

#include "upload/protocol/DecimalText.h"
#include "upload/protocol/EventLogBuilder.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>

namespace pelmar41 {
namespace {

// Index into kEventCodes (and kEventLabels) of a two-letter event code, or -1.
int LabelIndex(char first, char second) {
    const std::optional<Event> event = EventForCode(first, second);
    return event ? static_cast<int>(IndexOf(*event)) : -1;
}

// The device's clock counts the years 2000 to 2099; a date outside is a corrupted record, and
// counting it would stretch the tables over centuries of empty months.
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2099;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number written at line[pos, pos + width), or -1 when it is not all digits.
int ParseNumber(std::string_view line, std::size_t pos, std::size_t width) {
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (!IsDigit(line[i])) {
            return -1;
        }
        value = value * 10 + (line[i] - '0');
    }
    return value;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Fields of the record text "Z2025-03-14 08:15:02 PT ", then the data the line shows.
constexpr Field kDate = kInterlockLayout.date; // "YYYY-MM-DD"
constexpr Field kTime = kInterlockLayout.time; // "hh:mm:ss"
constexpr Field kCode = kInterlockLayout.code;
constexpr std::size_t kDataPosition = kEventDataPosition;

// The day of the line as yyyymmdd, or -1 when date or time is not a real one.
int ParseDay(std::string_view line) {
    constexpr std::size_t d = kDate.position;
    constexpr std::size_t t = kTime.position;
    if (line[d + 4] != '-' || line[d + 7] != '-' || line[t - 1] != ' ' || line[t + 2] != ':' ||
        line[t + 5] != ':' || line[kCode.position - 1] != ' ') {
        return -1;
    }
    const int year = ParseNumber(line, d, 4);
    const int month = ParseNumber(line, d + 5, 2);
    const int day = ParseNumber(line, d + 8, 2);
    const int hour = ParseNumber(line, t, 2);
    const int minute = ParseNumber(line, t + 3, 2);
    const int second = ParseNumber(line, t + 6, 2);
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return -1;
    }
    return (year * 100 + month) * 100 + day;
}

// The line's bytes are Latin-1 characters (a saved log may come from anywhere): each byte above
// 0x7F becomes its two-byte UTF-8 form, so every byte has a character and the text is valid UTF-8.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    AppendLatin1AsUtf8(bytes, text);
    return text;
}

std::string MonthLabel(int year, int month) {
    std::string label;
    AppendZeroPadded(year, 4, label);
    label.push_back('-');
    AppendZeroPadded(month, 2, label);
    return label;
}

std::string DayLabel(int year, int month, int day) {
    std::string label = MonthLabel(year, month);
    label.push_back('-');
    AppendZeroPadded(day, 2, label);
    return label;
}

// Tables over many empty days are built by copying one table of all eleven labels at zero.
struct LabelCountsPrototype {
    LabelCounts zero;
    std::array<std::size_t, kEventLabels.size()> labelIndex{}; // in the map's order

    LabelCountsPrototype() {
        for (const std::string_view label : kEventLabels) {
            zero.emplace(label, 0);
        }
        std::size_t position = 0;
        for (const auto& entry : zero) {
            const auto* found = std::find(kEventLabels.begin(), kEventLabels.end(), entry.first);
            labelIndex[position++] = static_cast<std::size_t>(found - kEventLabels.begin());
        }
    }
};

LabelCounts ToLabelCounts(const std::array<std::int32_t, kEventLabels.size()>& counts) {
    static const LabelCountsPrototype prototype;
    LabelCounts labelCounts = prototype.zero;
    std::size_t position = 0;
    for (auto& entry : labelCounts) {
        entry.second = counts[prototype.labelIndex[position++]];
    }
    return labelCounts;
}

} // namespace

std::optional<std::string_view> EventLabelForCode(std::string_view code) {
    if (code.size() != 2) {
        return std::nullopt;
    }
    const int label = LabelIndex(code[0], code[1]);
    if (label < 0) {
        return std::nullopt;
    }
    return kEventLabels[static_cast<std::size_t>(label)];
}

void EventTally::AddEventLine(std::string_view line, std::int32_t lineNumber) {
    const std::int32_t recordNumber = ++m_recordCount;
    if (line.size() < kDataPosition) {
        ++m_uncountedCount;
        if (m_keep == Keep::Tables) {
            AddEventToLog(m_log, line, lineNumber, -1, false);
        }
        return;
    }
    const int label = LabelIndex(line[kCode.position], line[kCode.position + 1]);
    const int day = ParseDay(line);
    if (m_keep == Keep::Tables) {
        AddEventToLog(m_log, line, lineNumber, label, label >= 0 && day >= 0);
    }
    if (label < 0 || day < 0) {
        ++m_uncountedCount;
        return;
    }
    if (m_keep == Keep::CountsOnly) {
        return;
    }
    if (day != m_cache.day || m_cache.counts == nullptr) {
        m_cache.counts = &m_days[day]; // value-initialised: all zero
        m_cache.day = day;
    }
    ++(*m_cache.counts)[static_cast<std::size_t>(label)];
    if (!kEventCodes[static_cast<std::size_t>(label)].exceptional) {
        return;
    }
    const std::string_view date = line.substr(kDate.position, kDate.length);
    const std::string_view time = line.substr(kTime.position, kTime.length);
    std::string key;
    key.reserve(date.size() + time.size() + 9);
    key.append(date).append(" ").append(time).append(" #");
    AppendZeroPadded(recordNumber, 6, key);
    // Records come in time order: the new row usually belongs at the end.
    m_exceptional.emplace_hint(m_exceptional.end(), std::move(key),
                               EventRow{std::string(date), std::string(time),
                                        std::string(kEventLabels[static_cast<std::size_t>(label)]),
                                        Latin1ToUtf8(line.substr(kDataPosition))});
}

void EventTally::AddUnrecognisedLine(std::string_view line, std::int32_t lineNumber) {
    if (m_keep == Keep::Tables) {
        AddUnrecognisedLineToLog(m_log, line, lineNumber);
    }
}

void EventTally::AddDroppedBytes(std::int32_t afterLine, std::int32_t count) {
    if (m_keep == Keep::Tables) {
        AddDroppedBytesToLog(m_log, afterLine, count);
    }
}

ReportTables EventTally::Tables() const {
    ReportTables tables;
    FillCounts(tables);
    tables.exceptionalEvents = m_exceptional;
    tables.eventLog = m_log;
    return tables;
}

ReportTables EventTally::TakeTables() {
    ReportTables tables;
    FillCounts(tables);
    tables.exceptionalEvents = std::move(m_exceptional);
    tables.eventLog = std::move(m_log);
    *this = EventTally(m_keep);
    return tables;
}

std::int32_t EventTally::MonthSpan() const {
    if (m_days.empty()) {
        return 0;
    }
    const auto monthIndex = [](std::int32_t yyyymmdd) {
        return yyyymmdd / 10000 * 12 + yyyymmdd / 100 % 100;
    };
    return monthIndex(m_days.rbegin()->first) - monthIndex(m_days.begin()->first) + 1;
}

void EventTally::FillCounts(ReportTables& tables) const {
    tables.recordCount = m_recordCount;
    tables.uncountedCount = m_uncountedCount;
    if (m_days.empty()) {
        return;
    }
    const int firstMonth = m_days.begin()->first / 100;
    const int lastMonth = m_days.rbegin()->first / 100;
    auto counted = m_days.begin();
    for (int year = firstMonth / 100, month = firstMonth % 100; year * 100 + month <= lastMonth;
         month == 12 ? (++year, month = 1) : ++month) {
        Counts monthTotals{};
        DayCounts days;
        for (int day = 1; day <= DaysInMonth(year, month); ++day) {
            Counts dayCounts{};
            if (counted != m_days.end() && counted->first == (year * 100 + month) * 100 + day) {
                dayCounts = counted->second;
                ++counted;
            }
            for (std::size_t i = 0; i < dayCounts.size(); ++i) {
                monthTotals[i] += dayCounts[i];
            }
            days.emplace_hint(days.end(), DayLabel(year, month, day), ToLabelCounts(dayCounts));
        }
        const std::string label = MonthLabel(year, month);
        tables.monthlyCounts.emplace_hint(tables.monthlyCounts.end(), label,
                                          ToLabelCounts(monthTotals));
        tables.monthDetail.emplace_hint(tables.monthDetail.end(), label, std::move(days));
    }
}

} // namespace pelmar41
