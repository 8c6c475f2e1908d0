#include "history/compare/ComparisonText.h"

#include <vector>

namespace pelmar41 {
namespace {

using Kind = ComparisonItemKind;

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return GroupedNumber(count).append(" ").append(count == 1 ? one : many);
}

// "record 45, line 47" or "records 17 to 19, lines 19 to 21".
std::string RunText(const RecordRun& run) {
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
    if (item.from == item.to) {
        return ", on " + item.from.Text();
    }
    return ", from " + item.from.Text() + " to " + item.to.Text();
}

std::string PreviousEndText(const UploadComparison& comparison) {
    return comparison.previousEndDated ? " (" + comparison.previousEnd.Text() + ")" : "";
}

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
        return "Missing: " + Counted(previous, "record", "records") + " of the previous upload (" +
               RunText(item.previous) + ")" + PeriodText(item) +
               (previous == 1 ? ", is" : ", are") + " not in this upload (before record " +
               GroupedNumber(item.current.first) + ").";
    case Kind::Changed:
        return "Changed: " + Counted(previous, "record", "records") + " of the previous upload (" +
               RunText(item.previous) + ") " + (previous == 1 ? "reads" : "read") +
               " differently in this upload (" + RunText(item.current) + ").";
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
    return {};
}

} // namespace

std::string ComparisonSummary(const UploadComparison& comparison,
                              std::string_view previousUploadDate) {
    return "Since the upload of " + std::string(previousUploadDate) + ": " +
           ComparisonSummaryAfterDate(comparison);
}

std::string ComparisonSummaryAfterDate(const UploadComparison& comparison) {
    std::string line = Counted(comparison.Records(Kind::NewRecords), "new record", "new records");
    if (comparison.Has(Kind::MemoryCleared)) {
        return line + "; the device's memory was cleared since.";
    }
    if (comparison.Has(Kind::LogRestarted)) {
        return line + "; the log restarted: no record of that upload is in this one (see History)";
    }
    std::vector<std::string> parts;
    const std::int32_t missing = comparison.Records(Kind::Missing);
    const std::int32_t changed = comparison.Records(Kind::Changed);
    if (missing > 0) {
        parts.push_back(Counted(missing, "record", "records") + " of that upload " +
                        (missing == 1 ? "is" : "are") + " missing");
    }
    if (changed > 0) {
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
    if (parts.empty()) {
        return line + "; nothing missing or changed.";
    }
    line += "; ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line.append(i > 0 ? ", " : "").append(parts[i]);
    }
    return line + " (see History)";
}

std::string DescribeComparison(const UploadComparison& comparison) {
    std::string text =
        "Previous upload: " + Counted(comparison.previousCount, "record", "records") +
        "; this upload: " + Counted(comparison.currentCount, "record", "records") +
        "; in both: " + GroupedNumber(comparison.inBoth) + ".\n";
    for (const ComparisonItem& item : comparison.items) {
        text.append(ItemText(comparison, item)).push_back('\n');
    }
    if (!comparison.HasFindings() && !comparison.Has(Kind::MemoryCleared)) {
        text.append("Nothing missing or changed.\n");
    }
    return text;
}

} // namespace pelmar41
