#include "upload/protocol/EventTally.h"

#include "upload/protocol/Calendar.h"
#include "upload/protocol/DecimalText.h"
#include "upload/protocol/EventLogBuilder.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>

namespace pelmar41 {
namespace {

// Where the Data field (reading and temperature as shown) starts in an event line.
constexpr std::size_t kDataPosition = kEventDataPosition;

// The line's bytes are Latin-1 characters (a saved log may come from anywhere): each byte above
// 0x7F becomes its two-byte UTF-8 form, so every byte has a character and the text is valid UTF-8.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    AppendLatin1AsUtf8(bytes, text);
    return text;
}

constexpr std::string_view kDatePattern = "YYYY-MM-DD";
constexpr std::string_view kTimePattern = "hh:mm:ss";

// Puts the two digits of 0..99 at text[at], text[at + 1].
void PutTwoDigits(int value, std::string& text, std::size_t at) {
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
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
    const std::optional<Event> event = EventForCode(code[0], code[1]);
    if (!event) {
        return std::nullopt;
    }
    return kEventLabels[IndexOf(*event)];
}

void EventTally::AddEventLine(std::string_view line, std::int32_t lineNumber) {
    EventRecord record = ParseRecordText(line);
    record.line = lineNumber;
    AddEvent(record, line);
}

void EventTally::AddEvent(const EventRecord& record, std::string_view line) {
    const std::int32_t recordNumber = ++m_recordCount;
    const bool counted = record.event && record.DateTimeValid();
    if (m_keep == Keep::Tables) {
        AddEventToLog(m_log, record, line, counted);
    }
    if (!counted) {
        ++m_uncountedCount;
        return;
    }
    if (m_keep == Keep::CountsOnly) {
        return;
    }
    const RecordDateTime& when = record.when;
    const std::int32_t day = (when.year * 100 + when.month) * 100 + when.day;
    if (day != m_cache.day || m_cache.counts == nullptr) {
        m_cache.counts = &m_days[day]; // value-initialised: all zero
        m_cache.day = day;
    }
    const Event event = *record.event;
    ++(*m_cache.counts)[IndexOf(event)];
    if (!EventInfo(event).exceptional) {
        return;
    }
    // Written digit by digit into the patterns: the tally of a long log writes millions.
    std::string date(kDatePattern);
    PutTwoDigits(when.year / 100, date, 0);
    PutTwoDigits(when.year % 100, date, 2);
    PutTwoDigits(when.month, date, 5);
    PutTwoDigits(when.day, date, 8);
    std::string time(kTimePattern);
    PutTwoDigits(when.hour, time, 0);
    PutTwoDigits(when.minute, time, 3);
    PutTwoDigits(when.second, time, 6);
    std::string key;
    key.reserve(date.size() + time.size() + 9);
    key.append(date).append(" ").append(time).append(" #");
    AppendZeroPadded(recordNumber, 6, key);
    // Records come in time order: the new row usually belongs at the end.
    m_exceptional.emplace_hint(m_exceptional.end(), std::move(key),
                               EventRow{std::move(date), std::move(time),
                                        std::string(LabelOf(event)),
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
