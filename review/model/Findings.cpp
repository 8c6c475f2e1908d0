#include "review/model/Findings.h"

#include "upload/protocol/DateText.h"
#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>
#include <array>

namespace pelmar41::review {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Findings listed of each kind: a log of nothing but damage still makes a short list.
constexpr std::size_t kMostFindingsOfAKind = 1000;

std::int64_t Timestamp(const LoggedEvent& event) {
    return static_cast<std::int64_t>(event.day) * kSecondsPerDay + event.second;
}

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
std::string RecordText(const EventLog& log, const LoggedEvent& event) {
    const std::string_view text = log.TextOf(event);
    if ((event.flags & LoggedEvent::kWholeLine) != 0) {
        return std::string(text);
    }
    std::string record = DateTimeText(event.day, event.second) + " ";
    record.append(kEventLabels[static_cast<std::size_t>(event.label)]).append(" ").append(text);
    return record;
}

// Whether the field of the record's text reads as its pattern: 'd' a digit, others themselves.
bool FieldMatches(std::string_view text, Field field, std::string_view pattern) {
    if (text.size() < field.End()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = text[field.position + i];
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
    if (!FieldMatches(text, kInterlockLayout.date, "dddd-dd-dd")) {
        return "the date is damaged: " + quoted;
    }
    if (!FieldMatches(text, kInterlockLayout.time, "dd:dd:dd")) {
        return "the time is damaged: " + quoted;
    }
    const Field code = kInterlockLayout.code;
    return "unknown event code \"" +
           std::string(text.size() >= code.End() ? text.substr(code.position, code.length) : "") +
           "\": " + quoted;
}

bool SameRecord(const EventLog& log, const LoggedEvent& a, const LoggedEvent& b) {
    return a.day == b.day && a.second == b.second && a.label == b.label &&
           log.TextOf(a) == log.TextOf(b);
}

class FindingCollector {
public:
    FindingCollector(const EventLog& log, const FindingRules& rules) : m_log(log), m_rules(rules) {
        m_timed.reserve(log.events.size());
    }

    void Event(std::size_t index) {
        const LoggedEvent& event = m_log.events[index];
        if (event.label < 0) {
            Add(FindingKind::Damaged, event.line, DamagedRecordEvidence(m_log.TextOf(event)));
            return;
        }
        if (event.day == LoggedEvent::kNoDay || event.second < 0) {
            Add(FindingKind::Damaged, event.line,
                "not a real date and time: " + Quoted(m_log.TextOf(event)));
            return;
        }
        if ((event.flags & LoggedEvent::kReplacedBytes) != 0) {
            Add(FindingKind::Damaged, event.line,
                "bytes replaced by '?': " + Quoted(m_log.TextOf(event)));
        }
        const CivilDate date = CivilFromDays(event.day);
        std::string dated = "dated ";
        AppendDate(event.day, dated);
        if (date.year < kFirstDeviceYear || date.year > kLastDeviceYear) {
            Add(FindingKind::OutOfRange, event.line,
                dated + ", outside the years " + std::to_string(kFirstDeviceYear) + " to " +
                    std::to_string(kLastDeviceYear) + " that the device's clock counts");
            return;
        }
        if (event.day > m_rules.lastPlausibleDay) {
            std::string limit;
            AppendDate(m_rules.lastPlausibleDay, limit);
            Add(FindingKind::OutOfRange, event.line, dated + ", later than " + limit);
            return;
        }
        Timed(index);
    }

    void Unrecognised(const UnrecognisedLine& line) {
        Add(FindingKind::Damaged, line.line, "line not recognised: " + Quoted(line.text));
    }

    void Dropped(const DroppedBytes& dropped) {
        Add(FindingKind::Damaged, dropped.afterLine,
            std::to_string(dropped.count) +
                " bytes after this line formed no record; the download resumed at the next "
                "record");
    }

    // Damage the event log counted without keeping it.
    void NotKept(std::int32_t count, std::int32_t firstLine) {
        if (count > 0) {
            if (std::int64_t{firstLine} + m_rules.lineOffset <= m_rules.lastLine) {
                NoteNotListed(FindingKind::Damaged, count, firstLine);
            }
        }
    }

    std::vector<Finding> Take() {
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
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
        return std::move(m_findings);
    }

private:
    // A record with a plausible date and time: compared with the one before and with all earlier.
    void Timed(std::size_t index) {
        const LoggedEvent& event = m_log.events[index];
        const std::int64_t time = Timestamp(event);
        if (m_previous != nullptr) {
            const std::int64_t before = Timestamp(*m_previous);
            if (time < before) {
                Add(FindingKind::ClockSetBack, event.line,
                    DateTimeText(event.day, event.second) + " follows " +
                        DateTimeText(m_previous->day, m_previous->second) + " on line " +
                        std::to_string(m_previous->line + m_rules.lineOffset) + " (" +
                        DurationText(before - time) + " earlier)");
            } else if (time - before > m_rules.gapDays * kSecondsPerDay) {
                Add(FindingKind::Gap, event.line,
                    "no record for " + DurationText(time - before) + ", from " +
                        DateTimeText(m_previous->day, m_previous->second) + " (line " +
                        std::to_string(m_previous->line + m_rules.lineOffset) + ") to " +
                        DateTimeText(event.day, event.second));
            }
        }
        m_previous = &event;
        m_timed.push_back(TimedRecord(time, index));
    }

public:
    // Records with the same date and time, in log order, each compared with those before it:
    // a record twice has one time, so only runs of equal times need comparing.
    void Duplicates() {
        std::sort(m_timed.begin(), m_timed.end());
        for (std::size_t run = 0; run < m_timed.size();) {
            std::size_t end = run + 1;
            while (end < m_timed.size() && TimeOf(m_timed[end]) == TimeOf(m_timed[run])) {
                ++end;
            }
            for (std::size_t i = run + 1; i < end; ++i) {
                const LoggedEvent& event = m_log.events[IndexOf(m_timed[i])];
                for (std::size_t j = run; j < i; ++j) {
                    const LoggedEvent& earlier = m_log.events[IndexOf(m_timed[j])];
                    if (SameRecord(m_log, earlier, event)) {
                        Add(FindingKind::Duplicate, event.line,
                            "the same record as line " +
                                std::to_string(earlier.line + m_rules.lineOffset) + ": " +
                                Quoted(RecordText(m_log, event)));
                        break;
                    }
                }
            }
            run = end;
        }
    }

private:
    void Add(FindingKind kind, std::int32_t line, std::string evidence) {
        if (const std::int64_t shown = std::int64_t{line} + m_rules.lineOffset;
            shown < m_rules.firstLine || shown > m_rules.lastLine) {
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

    void NoteNotListed(FindingKind kind, std::int64_t count, std::int32_t line) {
        NotListed& notListed = m_notListed[static_cast<std::size_t>(kind)];
        notListed.firstLine = notListed.count == 0 ? line : std::min(notListed.firstLine, line);
        notListed.count += count;
    }

    const EventLog& m_log;
    const FindingRules& m_rules;
    // A record with a plausible time as one number: the time (seconds from 1970, the device's
    // years take 33 bits) above the record's index in the event log (31 bits), so that sorting
    // the numbers sorts by time and keeps the log's order within a second.
    static constexpr int kIndexBits = 31;
    static std::uint64_t TimedRecord(std::int64_t time, std::size_t index) {
        return static_cast<std::uint64_t>(time) << kIndexBits | index;
    }
    static std::int64_t TimeOf(std::uint64_t timed) {
        return static_cast<std::int64_t>(timed >> kIndexBits);
    }
    static std::size_t IndexOf(std::uint64_t timed) {
        return static_cast<std::size_t>(timed & ((std::uint64_t{1} << kIndexBits) - 1));
    }
    const LoggedEvent* m_previous = nullptr;
    std::vector<std::uint64_t> m_timed; // records with a plausible time (TimedRecord)

    std::vector<Finding> m_findings;
    static constexpr std::size_t kKindCount = static_cast<std::size_t>(FindingKind::OutOfRange) + 1;
    std::array<std::size_t, kKindCount> m_listed{};
    struct NotListed {
        std::int64_t count = 0;
        std::int32_t firstLine = 0; // of the event log
    };
    std::array<NotListed, kKindCount> m_notListed{};
};

} // namespace

std::string_view FindingKindName(FindingKind kind) {
    switch (kind) {
    case FindingKind::ClockSetBack:
        return "Clock set back";
    case FindingKind::Duplicate:
        return "Duplicate record";
    case FindingKind::Gap:
        return "Gap";
    case FindingKind::Damaged:
        return "Damaged record";
    case FindingKind::OutOfRange:
        return "Date out of range";
    }
    return "Damaged record";
}

std::vector<Finding> FindFindings(const EventLog& log, const FindingRules& rules) {
    FindingCollector collector(log, rules);
    for (std::size_t i = 0; i < log.events.size(); ++i) {
        collector.Event(i);
    }
    for (const UnrecognisedLine& line : log.unrecognisedLines) {
        collector.Unrecognised(line);
    }
    for (const DroppedBytes& dropped : log.droppedBytes) {
        collector.Dropped(dropped);
    }
    collector.NotKept(log.linesNotKept, log.firstLineNotKept);
    collector.NotKept(log.droppedNotKept, log.firstDroppedNotKept);
    collector.Duplicates();
    return collector.Take();
}

std::vector<FindingGroup> GroupFindings(const std::vector<Finding>& findings) {
    std::vector<FindingGroup> groups;
    for (const Finding& finding : findings) {
        if (!groups.empty() && groups.back().kind == finding.kind) {
            groups.back().lastLine = finding.line;
            ++groups.back().count;
            continue;
        }
        groups.push_back({finding.kind, finding.line, finding.line, 1, finding.evidence});
    }
    return groups;
}

std::string FindingGroupText(const FindingGroup& group) {
    const std::string kind(FindingKindName(group.kind));
    if (group.count == 1) {
        return "line " + std::to_string(group.firstLine) + ": " + kind + ": " + group.evidence;
    }
    return "lines " + GroupedNumber(group.firstLine) + " to " + GroupedNumber(group.lastLine) +
           ": " + kind + " (" + GroupedNumber(static_cast<std::int64_t>(group.count)) +
           " records), the first: " + group.evidence;
}

std::string FindingsText(const std::vector<Finding>& findings) {
    if (findings.empty()) {
        return "no findings\n";
    }
    std::string text;
    for (const Finding& finding : findings) {
        text += "line " + std::to_string(finding.line) + ": " +
                std::string(FindingKindName(finding.kind)) + ": " + finding.evidence + "\n";
    }
    return text;
}

} // namespace pelmar41::review
