// The one place that decides the integrity findings of an event log, fed an item at a time: the
// events in the log's order, then the evidence of damage, then the records found twice. Both the
// review of a log held whole (FindFindings) and that of a log read a line at a time use it.
#pragma once

#include "review/model/Findings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41::review {

// Whether an event has a plausible date and time under the rules: a record the search for
// duplicates compares (FindingCollector::Event makes no other finding of its time).
[[nodiscard]] bool IsTimedRecord(const LoggedEvent& event, const FindingRules& rules);

// A record twice has the same date, time, type and text (the text as the event log holds it).
[[nodiscard]] bool SameRecord(const LoggedEvent& a, std::string_view aText, const LoggedEvent& b,
                              std::string_view bText);
// A number that is the same for the same records (SameRecord), and rarely for others.
[[nodiscard]] std::uint64_t RecordHash(const LoggedEvent& event, std::string_view text);

class FindingCollector {
public:
    explicit FindingCollector(const FindingRules& rules) : m_rules(rules) {}

    // The next event of the event log and its text there (EventLog::TextOf). True when it is a
    // timed record (IsTimedRecord).
    bool Event(const LoggedEvent& event, std::string_view text);
    void Unrecognised(const UnrecognisedLine& line);
    void Dropped(const DroppedBytes& dropped);
    // Damage the event log counted without keeping it.
    void NotKept(std::int32_t count, std::int32_t firstLine);
    // The evidence of damage an event log keeps besides its events, and what it only counted.
    void Evidence(const EventLog& log);
    // A timed record that is the same as an earlier one, the first of them being on earlierLine of
    // the event log; place: its index in the event log. Given in any order: those listed are the
    // first of their kind by time, then by place, as if given in that order.
    void Duplicate(const LoggedEvent& event, std::string_view text, std::size_t place,
                   std::int32_t earlierLine);
    // The findings in the order of their lines.
    [[nodiscard]] std::vector<Finding> Take();

private:
    void Timed(const LoggedEvent& event);
    void Add(FindingKind kind, std::int32_t line, std::string evidence);
    void NoteNotListed(FindingKind kind, std::int64_t count, std::int32_t line);
    bool Shown(std::int32_t line) const;

    FindingRules m_rules;
    std::optional<LoggedEvent> m_previous; // the last timed record

    struct PendingDuplicate {
        std::int64_t time = 0;
        std::size_t place = 0;
        std::int32_t line = 0;
        std::string evidence;
    };
    // The duplicates listed so far: a heap whose top is the last by time and place.
    std::vector<PendingDuplicate> m_duplicates;

    std::vector<Finding> m_findings;
    static constexpr std::size_t kKindCount = static_cast<std::size_t>(FindingKind::OutOfRange) + 1;
    std::array<std::size_t, kKindCount> m_listed{};
    struct NotListed {
        std::int64_t count = 0;
        std::int32_t firstLine = 0; // of the event log
    };
    std::array<NotListed, kKindCount> m_notListed{};
};

} // namespace pelmar41::review
