#include "review/model/Findings.h"

#include "review/model/FindingCollector.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>

namespace pelmar41::review {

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
    FindingCollector collector(rules);
    // A timed record as one number: its time (seconds from 1970, the device's years take 33 bits)
    // above its index in the event log (31 bits), so that sorting the numbers sorts by time and
    // keeps the log's order within a second.
    constexpr int kIndexBits = 31;
    constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kIndexBits) - 1;
    std::vector<std::uint64_t> timed;
    timed.reserve(log.events.size());
    for (std::size_t i = 0; i < log.events.size(); ++i) {
        const LoggedEvent& event = log.events[i];
        if (collector.Event(event, log.TextOf(event))) {
            const std::int64_t time = static_cast<std::int64_t>(event.day) * 86400 + event.second;
            timed.push_back(static_cast<std::uint64_t>(time) << kIndexBits | i);
        }
    }
    collector.Evidence(log);
    // Records with the same date and time, in log order, each compared with those before it: a
    // record twice has one time, so only runs of equal times need comparing.
    std::sort(timed.begin(), timed.end());
    for (std::size_t run = 0; run < timed.size();) {
        std::size_t end = run + 1;
        while (end < timed.size() && timed[end] >> kIndexBits == timed[run] >> kIndexBits) {
            ++end;
        }
        for (std::size_t i = run + 1; i < end; ++i) {
            const std::size_t index = timed[i] & kIndexMask;
            const LoggedEvent& event = log.events[index];
            for (std::size_t j = run; j < i; ++j) {
                const LoggedEvent& earlier = log.events[timed[j] & kIndexMask];
                if (SameRecord(earlier, log.TextOf(earlier), event, log.TextOf(event))) {
                    collector.Duplicate(event, log.TextOf(event), index, earlier.line);
                    break;
                }
            }
        }
        run = end;
    }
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
