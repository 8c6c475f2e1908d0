/*
 * Works out the cover's evidence from a parsed log and the comparison of two uploads: which
 * records of this upload the last pack did not hold, the table of differing records, the line span
 * of the period's events, and the text lines for findings and for records dated after the visit.
 * Each function reads only its arguments and returns fresh values, so calls share no state.
 * FirstDayNotOnPack and PeriodLines feed the planning of the period and the review's settings,
 * while CompareForCover, PeriodFindingLines and RecordsAfterVisit give the cover its text.
 */
#include "visit/pack/VisitEvidence.h"

#include "history/compare/ComparisonText.h"
#include "history/compare/RecordNames.h"
#include "review/model/Findings.h"
#include "upload/protocol/Calendar.h"
#include "upload/protocol/DateText.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>
#include <map>

namespace pelmar41 {
namespace {

using Kind = ComparisonItemKind;

// Converts the record's calendar fields to a day count; both callers in this file check
// DateTimeValid first, since the fields are used as they stand.
std::int32_t DayOf(const EventRecord& record) {
    return DaysFromCivil(record.when.year, record.when.month, record.when.day);
}

// The singular word is used only for exactly one, so 0 gives "0 records", 1 gives "1 record" and
// 1652 gives "1,652 records".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return GroupedNumber(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace

std::optional<std::int32_t> FirstDayNotOnPack(const ComparedUploads& sincePack,
                                              CalendarMonth packMonth) {
    const ParsedLog& current = sincePack.current;
    const UploadComparison& comparison = sincePack.comparison;
    // Every record starts as on the pack; only the items that add or change records mark their
    // ranges off below.
    std::vector<bool> onPack(current.records.size(), true);
    for (const ComparisonItem& item : comparison.items) {
        if (item.kind == Kind::NewRecords || item.kind == Kind::Inserted ||
            item.kind == Kind::Changed) {
            // Item ranges count records from 1, hence the minus one: first 5 with count 3 marks
            // indexes 4, 5 and 6.
            for (std::int32_t i = 0; i < item.current.count; ++i) {
                onPack[static_cast<std::size_t>(item.current.first - 1 + i)] = false;
            }
        }
    }
    std::optional<std::int32_t> first;
    for (std::size_t i = 0; i < current.records.size(); ++i) {
        const EventRecord& record = current.records[i];
        // A record without a valid date and time cannot be placed in a month, so it never opens
        // the period, even when it is new.
        if (!record.DateTimeValid()) {
            continue;
        }
        const std::int32_t day = DayOf(record);
        // A record counts when it is new since the pack, or when it was in the pack's upload but
        // its month comes after the pack's month.
        if (!onPack[i] || packMonth < MonthOfDay(day)) {
            // The earliest day is kept rather than the first in log order, since records need not
            // be in date order.
            first = first ? std::min(*first, day) : day;
        }
    }
    return first;
}

CoverComparison CompareForCover(std::string_view previousText, std::string_view currentText,
                                const ComparedUploads& compared, const std::string& previousUpload,
                                std::size_t listed) {
    const ParsedLog& previous = compared.previous;
    const ParsedLog& current = compared.current;
    const UploadComparison& comparison = compared.comparison;
    CoverComparison cover;
    cover.newRecords = comparison.Records(Kind::NewRecords);
    cover.findings = comparison.HasFindings();
    // The summary naming the previous upload goes first, ahead of every line the comparison adds
    // below.
    cover.lines.push_back(ComparisonSummary(comparison, previousUpload));
    // Each Record line becomes one row of the table; the other text roles are kept as lines, in
    // the order ComparisonLines gives them.
    for (const ComparisonLine& line : ComparisonLines(comparison, {previousText, previous.records},
                                                      {currentText, current.records}, listed)) {
        switch (line.role) {
        case ComparisonLineRole::Record: {
            const RecordDifference& difference = *line.difference;
            cover.differences.push_back(
                {std::string(DifferenceKindText(difference.kind)),
                 difference.previous ? NamedRecordText(*difference.previous) : "",
                 difference.current ? NamedRecordText(*difference.current)
                                    : "not in this upload (before its record " +
                                          GroupedNumber(difference.before) + ")"});
            break;
        }
        case ComparisonLineRole::MoreRecords:
            break; // counted in notListed, said under the table
        case ComparisonLineRole::Counts:
        case ComparisonLineRole::Item:
        case ComparisonLineRole::SearchStopped:
        case ComparisonLineRole::NothingFound:
            cover.lines.push_back(line.text);
            break;
        }
    }
    // The differences are named again only for their total; what the table left out is that total
    // less its rows, e.g. 620 differing records with 500 rows gives notListed 120.
    const NamedDifferences named = NameDifferences(comparison, {previousText, previous.records},
                                                   {currentText, current.records}, 0);
    cover.notListed = named.total - static_cast<std::int64_t>(cover.differences.size());
    return cover;
}

std::optional<std::pair<std::int32_t, std::int32_t>>
PeriodLines(const EventLog& log, std::int32_t lineOffset, const MonthRange& range) {
    std::optional<std::pair<std::int32_t, std::int32_t>> lines;
    for (const LoggedEvent& event : log.events) {
        // Events without a day cannot be placed in a month and add no line.
        if (event.day == LoggedEvent::kNoDay) {
            continue;
        }
        const CalendarMonth month = MonthOfDay(event.day);
        // The range is inclusive at both ends.
        if (month < range.first || range.last < month) {
            continue;
        }
        // The offset is added before the minimum and maximum are taken, so the span is in the
        // caller's line numbering.
        const std::int32_t line = event.line + lineOffset;
        // Smallest and largest line seen so far, so events out of line order still give the whole
        // span.
        lines = lines ? std::make_pair(std::min(lines->first, line), std::max(lines->second, line))
                      : std::make_pair(line, line);
    }
    return lines;
}

std::vector<std::string> PeriodFindingLines(const review::ReviewModel& model, std::size_t listed) {
    // With no findings the single line is the whole result: no counts and no groups.
    if (model.findings.empty()) {
        return {"No integrity findings."};
    }
    // The map adds each kind's findings into one line and, being ordered, lists the kinds sorted
    // by name.
    std::map<std::string_view, std::int64_t> byKind;
    for (const review::Finding& finding : model.findings) {
        // Adds the records each finding stands for, not the number of findings.
        byKind[review::FindingKindName(finding.kind)] += finding.count;
    }
    std::vector<std::string> lines;
    for (const auto& [kind, count] : byKind) {
        lines.push_back(std::string(kind) + ": " + Counted(count, "record", "records"));
    }
    const std::vector<review::FindingGroup> groups = review::GroupFindings(model.findings);
    // With listed 5 and 8 groups: five group lines, then "... and 3 more findings".
    for (std::size_t i = 0; i < groups.size() && i < listed; ++i) {
        lines.push_back(TerminalText(review::FindingGroupText(groups[i])));
    }
    if (groups.size() > listed) {
        lines.push_back("... and " +
                        Counted(static_cast<std::int64_t>(groups.size() - listed), "more finding",
                                "more findings") +
                        ", listed by the review of the log (`pelmar41 review --log " +
                        "<serial>.txt` of this pack)");
    }
    return lines;
}

std::vector<std::string> RecordsAfterVisit(const ParsedLog& log, std::string_view text,
                                           std::int32_t visitDay, std::size_t listed) {
    std::vector<std::string> lines;
    std::int64_t count = 0;
    for (const EventRecord& record : log.records) {
        // Only records strictly after the visit's day; a record dated on the visit day itself is
        // not listed.
        if (!record.DateTimeValid() || DayOf(record) <= visitDay) {
            continue;
        }
        // Counting goes on past `listed` so the closing line can say how many were left out: 23
        // records with 20 listed gives 20 lines and "... and 3 more records".
        if (++count <= static_cast<std::int64_t>(listed)) {
            lines.push_back("line " + GroupedNumber(record.line) + ": " + RecordText(record, text));
        }
    }
    if (count > static_cast<std::int64_t>(listed)) {
        lines.push_back("... and " + Counted(count - static_cast<std::int64_t>(listed),
                                             "more record", "more records"));
    }
    return lines;
}

} // namespace pelmar41
