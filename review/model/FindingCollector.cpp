/*
 * Turns the items of an event log into integrity findings, and needs them in a set order: every
 * event in log order through Event, then Evidence, then Duplicate in any order, then Take once.
 * Event checks each event for damage and for dates outside the device's years or past the
 * plausible day. Records that pass reach Timed, which compares each with the last timed record
 * (m_previous) to find the clock set back or a gap. Add drops lines outside the shown range and
 * lists at most 1000 of each kind, and NoteNotListed counts the rest. Take adds the kept
 * duplicates and one summary per counted kind, then orders everything by line.
 */
#include "review/model/FindingCollector.h"

#include "upload/protocol/DateText.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>
#include <functional>

namespace pelmar41::review {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Findings listed of each kind: a log of nothing but damage still makes a short list.
constexpr std::size_t kMostFindingsOfAKind = 1000;

// Seconds since day 0, for example day 2 at second 30 gives 2 * 86400 + 30 = 172830.
std::int64_t Timestamp(const LoggedEvent& event) {
    return static_cast<std::int64_t>(event.day) * kSecondsPerDay + event.second;
}

// Seconds are dropped and the hours are shown whenever there are days: 90061 gives "1 day 1 h 1
// min", 86400 gives "1 day 0 h 0 min", and 59 gives "0 min".
std::string DurationText(std::int64_t seconds) {
    const std::int64_t days = seconds / kSecondsPerDay;
    const std::int64_t hours = seconds % kSecondsPerDay / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    std::string text;
    if (days > 0) {
        text += std::to_string(days) + (days == 1 ? " day " : " days ");
    }
    if (days > 0 || hours > 0) {
        text += std::to_string(hours) + " h ";
    }
    text += std::to_string(minutes) + " min";
    return text;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The record for the evidence: damaged lines as they are, others as date, time, label and data.
std::string RecordText(const LoggedEvent& event, std::string_view text) {
    // Only Duplicate calls this, with records Event accepted, so the label is not negative and the
    // lookup in kEventLabels has a valid index.
    if ((event.flags & LoggedEvent::kWholeLine) != 0) {
        return std::string(text);
    }
    std::string record = DateTimeText(event.day, event.second) + " ";
    record.append(kEventLabels[static_cast<std::size_t>(event.label)]).append(" ").append(text);
    return record;
}

// Whether the field of the record's text reads as its pattern: 'd' a digit, others themselves.
bool FieldMatches(std::string_view text, Field field, std::string_view pattern) {
    // A text too short to hold the field does not match, so a cut-off record is reported as a
    // damaged date or time.
    if (text.size() < field.End()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = text[field.position + i];
        // For example, "dddd-dd-dd" matches "2024-03-05" but not "2024/03-05".
        if (pattern[i] == 'd' ? (c < '0' || c > '9') : c != pattern[i]) {
            return false;
        }
    }
    return true;
}

// A record whose code reads as no event: the first field that is not as the layout has it (a
// dropped or added byte in the date shifts the code too), else the code itself.
std::string DamagedRecordEvidence(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    // The fields are checked in layout order so that the earliest misplaced field is named, not
    // the shifted fields after it.
    if (!FieldMatches(text, kInterlockLayout.date, "dddd-dd-dd")) {
        return "the date is damaged: " + quoted;
    }
    if (!FieldMatches(text, kInterlockLayout.time, "dd:dd:dd")) {
        return "the time is damaged: " + quoted;
    }
    const Field code = kInterlockLayout.code;
    // When the text is too short to reach the code field, the code is shown as empty.
    return "unknown event code \"" +
           std::string(text.size() >= code.End() ? text.substr(code.position, code.length) : "") +
           "\": " + quoted;
}

bool HasRealMoment(const LoggedEvent& event) {
    // Either kNoDay or a negative second means the date or time could not be read.
    return event.day != LoggedEvent::kNoDay && event.second >= 0;
}

bool InDeviceYears(const CivilDate& date) {
    return date.year >= kFirstDeviceYear && date.year <= kLastDeviceYear;
}

// Mixes the bits of a number (the finaliser of SplitMix64).
std::uint64_t Mixed(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

} // namespace

bool IsTimedRecord(const LoggedEvent& event, const FindingRules& rules) {
    // These are the same tests Event makes before calling Timed, so this is true exactly when
    // Event returns true under the same rules.
    return event.label >= 0 && HasRealMoment(event) && InDeviceYears(CivilFromDays(event.day)) &&
           event.day <= rules.lastPlausibleDay;
}

bool SameRecord(const LoggedEvent& a, std::string_view aText, const LoggedEvent& b,
                std::string_view bText) {
    return a.day == b.day && a.second == b.second && a.label == b.label && aText == bText;
}

std::uint64_t RecordHash(const LoggedEvent& event, std::string_view text) {
    const auto moment = static_cast<std::uint64_t>(Timestamp(event));
    // The label goes through uint8_t so that a negative label cannot sign-extend over the time
    // bits; the time is shifted 8 bits to make room for it.
    const auto label = static_cast<std::uint64_t>(static_cast<std::uint8_t>(event.label));
    return Mixed(std::hash<std::string_view>{}(text) ^ Mixed(moment << 8 | label));
}

bool FindingCollector::Event(const LoggedEvent& event, std::string_view text) {
    // The checks run in order, and each one that fails stops the event before Timed. The one
    // exception is replaced bytes, which are reported but leave the record timed.
    if (event.label < 0) {
        Add(FindingKind::Damaged, event.line, DamagedRecordEvidence(text));
        return false;
    }
    if (!HasRealMoment(event)) {
        Add(FindingKind::Damaged, event.line, "not a real date and time: " + Quoted(text));
        return false;
    }
    if ((event.flags & LoggedEvent::kReplacedBytes) != 0) {
        Add(FindingKind::Damaged, event.line, "bytes replaced by '?': " + Quoted(text));
    }
    std::string dated = "dated ";
    AppendDate(event.day, dated);
    if (!InDeviceYears(CivilFromDays(event.day))) {
        Add(FindingKind::OutOfRange, event.line,
            dated + ", outside the years " + std::to_string(kFirstDeviceYear) + " to " +
                std::to_string(kLastDeviceYear) + " that the device's clock counts");
        return false;
    }
    // A date the device can hold may still lie beyond lastPlausibleDay, and such a record is not
    // compared for gaps or duplicates.
    if (event.day > m_rules.lastPlausibleDay) {
        std::string limit;
        AppendDate(m_rules.lastPlausibleDay, limit);
        Add(FindingKind::OutOfRange, event.line, dated + ", later than " + limit);
        return false;
    }
    Timed(event);
    return true;
}

void FindingCollector::Unrecognised(const UnrecognisedLine& line) {
    Add(FindingKind::Damaged, line.line, "line not recognised: " + Quoted(line.text));
}

void FindingCollector::Dropped(const DroppedBytes& dropped) {
    Add(FindingKind::Damaged, dropped.afterLine,
        std::to_string(dropped.count) +
            " bytes after this line formed no record; the download resumed at the next "
            "record");
}

void FindingCollector::NotKept(std::int32_t count, std::int32_t firstLine) {
    if (count > 0) {
        // The sum is done in 64 bits so that adding the offset cannot overflow. The count is
        // recorded as a single not-listed entry, which skips the per-kind cap.
        if (std::int64_t{firstLine} + m_rules.lineOffset <= m_rules.lastLine) {
            NoteNotListed(FindingKind::Damaged, count, firstLine);
        }
    }
}

void FindingCollector::Evidence(const EventLog& log) {
    for (const UnrecognisedLine& line : log.unrecognisedLines) {
        Unrecognised(line);
    }
    for (const DroppedBytes& dropped : log.droppedBytes) {
        Dropped(dropped);
    }
    NotKept(log.linesNotKept, log.firstLineNotKept);
    NotKept(log.droppedNotKept, log.firstDroppedNotKept);
}

// A record with a plausible date and time: compared with the one before.
void FindingCollector::Timed(const LoggedEvent& event) {
    const std::int64_t time = Timestamp(event);
    // The first timed record has nothing before it, so it yields no finding.
    if (m_previous) {
        const LoggedEvent& previous = *m_previous;
        const std::int64_t before = Timestamp(previous);
        if (time < before) {
            Add(FindingKind::ClockSetBack, event.line,
                DateTimeText(event.day, event.second) + " follows " +
                    DateTimeText(previous.day, previous.second) + " on line " +
                    std::to_string(previous.line + m_rules.lineOffset) + " (" +
                    DurationText(before - time) + " earlier)");
        } else if (time - before > m_rules.gapDays * kSecondsPerDay) {
            Add(FindingKind::Gap, event.line,
                "no record for " + DurationText(time - before) + ", from " +
                    DateTimeText(previous.day, previous.second) + " (line " +
                    std::to_string(previous.line + m_rules.lineOffset) + ") to " +
                    DateTimeText(event.day, event.second));
        }
    }
    // This is updated after a set-back too, so the next record is compared with this one, not with
    // the later time before it.
    m_previous = event;
}

void FindingCollector::Duplicate(const LoggedEvent& event, std::string_view text, std::size_t place,
                                 std::int32_t earlierLine) {
    // Lines outside the shown range are dropped before they take a place in the capped list.
    if (!Shown(event.line)) {
        return;
    }
    // With this ordering the heap's front is the latest duplicate by time, and by place within a
    // time.
    const auto later = [](const PendingDuplicate& a, const PendingDuplicate& b) {
        return a.time != b.time ? a.time < b.time : a.place < b.place;
    };
    PendingDuplicate found{Timestamp(event), place, event.line, {}};
    if (m_duplicates.size() >= kMostFindingsOfAKind) {
        // When the list is full, a newcomer no earlier than the front is only counted. Otherwise
        // the front gives way, so the 1000 earliest are kept whatever order they arrive in.
        if (!later(found, m_duplicates.front())) {
            NoteNotListed(FindingKind::Duplicate, 1, found.line);
            return;
        }
        // The last listed so far gives way.
        std::pop_heap(m_duplicates.begin(), m_duplicates.end(), later);
        NoteNotListed(FindingKind::Duplicate, 1, m_duplicates.back().line);
        m_duplicates.pop_back();
    }
    // The evidence text is built only once the duplicate is sure to be kept.
    found.evidence = "the same record as line " + std::to_string(earlierLine + m_rules.lineOffset) +
                     ": " + Quoted(RecordText(event, text));
    m_duplicates.push_back(std::move(found));
    std::push_heap(m_duplicates.begin(), m_duplicates.end(), later);
}

std::vector<Finding> FindingCollector::Take() {
    const auto earlier = [](const PendingDuplicate& a, const PendingDuplicate& b) {
        return a.time != b.time ? a.time < b.time : a.place < b.place;
    };
    // Sorting earliest first turns the heap into time order; the heap never holds more than 1000
    // entries, so Add's cap does not drop any of them.
    std::sort(m_duplicates.begin(), m_duplicates.end(), earlier);
    for (PendingDuplicate& duplicate : m_duplicates) {
        Add(FindingKind::Duplicate, duplicate.line, std::move(duplicate.evidence));
    }
    m_duplicates.clear();
    // Each counted kind gets one summary finding. It carries its count and the first counted line,
    // and it goes in directly, without Add's range check or cap.
    for (std::size_t kind = 0; kind < m_notListed.size(); ++kind) {
        const NotListed& notListed = m_notListed[kind];
        if (notListed.count > 0) {
            m_findings.push_back({static_cast<FindingKind>(kind),
                                  notListed.firstLine + m_rules.lineOffset,
                                  std::to_string(notListed.count) +
                                      " more of this kind from this line on, not listed",
                                  notListed.count});
        }
    }
    // A stable sort keeps findings on the same line in the order they were made, so a kind's
    // summary follows the listed findings on its line.
    std::stable_sort(m_findings.begin(), m_findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(m_findings);
}

bool FindingCollector::Shown(std::int32_t line) const {
    // The offset is added in 64 bits so that a line near the int32 limits cannot overflow.
    const std::int64_t shown = std::int64_t{line} + m_rules.lineOffset;
    return shown >= m_rules.firstLine && shown <= m_rules.lastLine;
}

void FindingCollector::Add(FindingKind kind, std::int32_t line, std::string evidence) {
    if (!Shown(line)) {
        return;
    }
    std::size_t& listed = m_listed[static_cast<std::size_t>(kind)];
    if (listed >= kMostFindingsOfAKind) {
        NoteNotListed(kind, 1, line);
        return;
    }
    ++listed;
    m_findings.push_back({kind, line + m_rules.lineOffset, std::move(evidence)});
}

void FindingCollector::NoteNotListed(FindingKind kind, std::int64_t count, std::int32_t line) {
    NotListed& notListed = m_notListed[static_cast<std::size_t>(kind)];
    // Duplicates can be counted out of line order, so the smallest line noted is kept.
    notListed.firstLine = notListed.count == 0 ? line : std::min(notListed.firstLine, line);
    notListed.count += count;
}

} // namespace pelmar41::review
