/*
 * Puts an UploadComparison into English for the user. ComparisonSummary and
 * ComparisonSummaryAfterDate build one line from the record counts of each kind. ComparisonLines
 * builds a line per item and follows each item that names records with its records, taken in order
 * from NameDifferences. Lines for unnamed records, for stretches where the search stopped and for
 * a clean result come after the items. DescribeComparison joins these lines into text, and Counted
 * keeps numbers and singular or plural words in step.
 */
#include "history/compare/ComparisonText.h"

#include "history/compare/RecordDiff.h"

#include <vector>

namespace pelmar41 {
namespace {

using Kind = ComparisonItemKind;

// The singular word is used only when the count is exactly 1, so Counted(1, "record", "records")
// gives "1 record" and a count of 0 gives "0 records".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return GroupedNumber(count).append(" ").append(count == 1 ? one : many);
}

// "record 45, line 47" or "records 17 to 19, lines 19 to 21".
std::string RunText(const RecordRun& run) {
    // A run of one names its single record and line. Otherwise the last record is first + count -
    // 1 (first 17, count 3 gives 17 to 19). The line range is taken from firstLine and lastLine
    // rather than worked out from the count.
    if (run.count == 1) {
        return "record " + GroupedNumber(run.first) + ", line " + GroupedNumber(run.firstLine);
    }
    return "records " + GroupedNumber(run.first) + " to " +
           GroupedNumber(run.first + run.count - 1) + ", lines " + GroupedNumber(run.firstLine) +
           " to " + GroupedNumber(run.lastLine);
}

// ", from 2025-11-03 10:00:00 to 2025-12-01 18:22:10" (nothing when no record is dated).
std::string PeriodText(const ComparisonItem& item) {
    if (!item.dated) {
        return {};
    }
    // When every dated record has the same time, the text reads "on <time>" instead of a range.
    if (item.from == item.to) {
        return ", on " + item.from.Text();
    }
    return ", from " + item.from.Text() + " to " + item.to.Text();
}

std::string PreviousEndText(const UploadComparison& comparison) {
    // Empty when the previous upload's end has no date, so callers can append it without checking.
    return comparison.previousEndDated ? " (" + comparison.previousEnd.Text() + ")" : "";
}

// Items about old records (DroppedFront, Missing, MemoryCleared, LogRestarted) count the previous
// run. Items about new records count the current run, and Changed uses both.
std::string ItemText(const UploadComparison& comparison, const ComparisonItem& item) {
    const std::int32_t previous = item.previous.count;
    const std::int32_t current = item.current.count;
    switch (item.kind) {
    case Kind::NewRecords:
        return "New since the previous upload: " + Counted(current, "record", "records") + " (" +
               RunText(item.current) + ")" + PeriodText(item) + ".";
    case Kind::DroppedFront:
        return "Dropped by a full memory, not a finding: the previous upload's oldest " +
               Counted(previous, "record", "records") + " (" + RunText(item.previous) + ")" +
               PeriodText(item) + ".";
    case Kind::Missing:
        // A missing run has no records in this upload, so current.first gives the record it would
        // have come before.
        return "Missing: " + Counted(previous, "record", "records") + " of the previous upload (" +
               RunText(item.previous) + ")" + PeriodText(item) +
               (previous == 1 ? ", is" : ", are") + " not in this upload (before record " +
               GroupedNumber(item.current.first) + ").";
    case Kind::Changed:
        // When dated, PeriodText has put a time last, so a comma separates it from the verb.
        // Otherwise a single space does.
        return "Changed: " + Counted(previous, "record", "records") + " of the previous upload (" +
               RunText(item.previous) + ")" + PeriodText(item) + (item.dated ? ", " : " ") +
               (previous == 1 ? "reads" : "read") + " differently in this upload (" +
               RunText(item.current) + ").";
    case Kind::Inserted:
        return "Inserted among the old records: " + Counted(current, "record", "records") + " (" +
               RunText(item.current) + ")" + PeriodText(item) +
               " that the previous upload did not have.";
    case Kind::ClockSetBack:
        return "Clock set back: " + Counted(current, "new record", "new records") + " (" +
               RunText(item.current) + ")" + PeriodText(item) +
               ", dated before the previous upload's last record" + PreviousEndText(comparison) +
               ".";
    case Kind::MemoryCleared:
        return "Memory cleared: no record of the previous upload (" +
               Counted(previous, "record", "records") +
               ") is in this one, and this upload begins after its last record" +
               PreviousEndText(comparison) + ": the device's memory was cleared since.";
    case Kind::LogRestarted:
        return "Log restarted: no record of the previous upload (" +
               Counted(previous, "record", "records") +
               ") is in this one, and this upload begins before its last record" +
               PreviousEndText(comparison) +
               ": another device under this serial number, a reset, or the clock.";
    }
    // Reached only for a value outside the listed kinds; the caller then gets an empty text.
    return {};
}

} // namespace

std::string ComparisonSummary(const UploadComparison& comparison,
                              std::string_view previousUploadDate) {
    return "Since the upload of " + std::string(previousUploadDate) + ": " +
           ComparisonSummaryAfterDate(comparison);
}

std::string ComparisonSummaryAfterDate(const UploadComparison& comparison) {
    // The line always starts with the count of new records. MemoryCleared is checked before
    // LogRestarted, and either one ends the line at once, leaving out every other kind.
    std::string line = Counted(comparison.Records(Kind::NewRecords), "new record", "new records");
    if (comparison.Has(Kind::MemoryCleared)) {
        return line + "; the device's memory was cleared since.";
    }
    if (comparison.Has(Kind::LogRestarted)) {
        return line + "; the log restarted: no record of that upload is in this one.";
    }
    std::vector<std::string> parts;
    const std::int32_t missing = comparison.Records(Kind::Missing);
    const std::int32_t changed = comparison.Records(Kind::Changed);
    if (missing > 0) {
        parts.push_back(Counted(missing, "record", "records") + " of that upload " +
                        (missing == 1 ? "is" : "are") + " missing");
    }
    if (changed > 0) {
        // Once the missing records have named "records of that upload", the changed count is
        // shortened. For example, missing 3 and changed 1 give "3 records of that upload are
        // missing, 1 changed".
        parts.push_back(missing > 0
                            ? GroupedNumber(changed) + " changed"
                            : Counted(changed, "record", "records") + " of that upload changed");
    }
    if (const std::int32_t inserted = comparison.Records(Kind::Inserted); inserted > 0) {
        parts.push_back(GroupedNumber(inserted) + " inserted among them");
    }
    if (const std::int32_t setBack = comparison.Records(Kind::ClockSetBack); setBack > 0) {
        parts.push_back(Counted(setBack, "new record", "new records") +
                        " dated before that upload's end");
    }
    // DroppedFront never adds a part, so an upload whose only item is dropped old records still
    // reads "nothing missing or changed".
    if (parts.empty()) {
        return line + "; nothing missing or changed.";
    }
    line += "; ";
    // The parts are joined with ", " and the line ends with a full stop.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line.append(i > 0 ? ", " : "").append(parts[i]);
    }
    return line + ".";
}

std::vector<ComparisonLine> ComparisonLines(const UploadComparison& comparison,
                                            const ComparedUpload& previous,
                                            const ComparedUpload& current, std::size_t limit) {
    std::vector<ComparisonLine> lines;
    lines.push_back({"Previous upload: " + Counted(comparison.previousCount, "record", "records") +
                         "; this upload: " + Counted(comparison.currentCount, "record", "records") +
                         "; in both: " + GroupedNumber(comparison.inBoth) + ".",
                     0, false, ComparisonLineRole::Counts, std::nullopt});
    // NameDifferences is given the limit. It supplies the named differences in item order, and
    // total counts all of them, named or not.
    const NamedDifferences named = NameDifferences(comparison, previous, current, limit);
    std::size_t next = 0; // the next named difference
    for (const ComparisonItem& item : comparison.items) {
        const std::int32_t line = item.current.count > 0 ? item.current.firstLine : 0;
        lines.push_back({ItemText(comparison, item), line, IsFinding(item.kind),
                         ComparisonLineRole::Item, std::nullopt});
        if (!NamesRecords(item.kind)) {
            continue;
        }
        // Missing items have no current records, so their records are counted in the previous run.
        const std::int32_t count =
            item.kind == Kind::Missing ? item.previous.count : item.current.count;
        // next is shared across items, so differences are handed out in order item by item. When
        // the named list runs out under the limit, later items get no record lines.
        for (std::int32_t i = 0; i < count && next < named.differences.size(); ++i, ++next) {
            const RecordDifference& difference = named.differences[next];
            lines.push_back({DifferenceText(difference),
                             difference.current ? difference.current->line : 0, true,
                             ComparisonLineRole::Record, difference});
        }
    }
    // Records that differ beyond the limit are reported only as a count, and only when that count
    // is positive.
    if (const auto unnamed = named.total - static_cast<std::int64_t>(named.differences.size());
        unnamed > 0) {
        lines.push_back({"... and " + Counted(unnamed, "more record", "more records") +
                             " that differ, not named here: `pelmar41 history compare` names "
                             "every one.",
                         0, true, ComparisonLineRole::MoreRecords, std::nullopt});
    }
    // This line is a finding only when some previous records were not found at all.
    if (comparison.searchesStopped > 0) {
        lines.push_back(
            {"More than " + GroupedNumber(kLargestEditCount) + " records differ in " +
                 Counted(comparison.searchesStopped, "stretch", "stretches") +
                 " of the logs: there each record is looked for by its content alone, none is "
                 "called changed, and " +
                 Counted(comparison.notFound, "record", "records") + " of the previous upload " +
                 (comparison.notFound == 1 ? "is" : "are") + " not found in this one.",
             0, comparison.notFound > 0, ComparisonLineRole::SearchStopped, std::nullopt});
    }
    // Also held back when the memory was cleared, because then no old record is in this upload.
    if (!comparison.HasFindings() && !comparison.Has(Kind::MemoryCleared)) {
        lines.push_back({"Nothing missing or changed.", 0, false, ComparisonLineRole::NothingFound,
                         std::nullopt});
    }
    return lines;
}

std::string DescribeComparison(const UploadComparison& comparison, const ComparedUpload& previous,
                               const ComparedUpload& current, std::size_t limit) {
    std::string text;
    for (const ComparisonLine& line : ComparisonLines(comparison, previous, current, limit)) {
        // Only Record lines are indented, and every line, the last included, ends in '\n'.
        text.append(line.role == ComparisonLineRole::Record ? "    " : "")
            .append(line.text)
            .push_back('\n');
    }
    return text;
}

} // namespace pelmar41
