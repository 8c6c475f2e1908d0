/*
 * Turns the items of an UploadComparison into named record differences and one-line texts.
 * NameDifferences walks the items that NamesRecords accepts and reads each record back whole
 * through ComparedUpload, either from the parsed vector or from the keyed log. RecordText then
 * reads the record's line from the log text again, for its raw date and time and its trailing
 * shown text. NamedRecordText and DifferenceText build the message lines from these, with grouped
 * numbers.
 */
#include "history/compare/RecordNames.h"

#include "upload/protocol/RecordLayout.h"
#include "upload/protocol/ShownText.h"

#include <algorithm>

namespace pelmar41 {
namespace {

using Kind = ComparisonItemKind;
// The column positions of the date, the time and the text end, by which RecordText cuts the line.
constexpr const RecordLayout& kLayout = kInterlockLayout;

// The line a record stands on, without its line end; "" when the text does not hold it.
std::string_view LineAt(std::string_view text, std::size_t offset) {
    // An offset past the text gives an empty line instead of letting substr throw.
    if (offset >= text.size()) {
        return {};
    }
    std::string_view line = text.substr(offset);
    // With no '\n' after the offset, find gives npos and the rest of the text is the line.
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view Trimmed(std::string_view text) {
    // Only spaces are trimmed: "  0.000% +23.5C " gives "0.000% +23.5C", and a run of spaces alone
    // gives "".
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The event as a person names it ("Retest refused"), as the review and the cover name it.
std::string EventNameOf(const EventRecord& record) {
    if (record.event) {
        return std::string(pelmar41::EventName(*record.event));
    }
    // A code with no known event is still shown, quoted and passed through TerminalText like all
    // text taken from the log.
    return "unknown event code \"" + TerminalText({record.code.data(), record.code.size()}) + "\"";
}

NamedRecord Named(const ComparedUpload& upload, std::int32_t index) {
    const EventRecord record = upload.RecordAt(index);
    // Record numbers count from 1, so index 1,651 is shown as record 1,652.
    return {index + 1, record.line, RecordText(record, upload.Text())};
}

} // namespace

EventRecord ComparedUpload::RecordAt(std::int32_t index) const {
    // Each constructor sets exactly one of the two pointers. The keyed form parses the line again,
    // while the vector form returns a copy of the stored record.
    return m_keyed != nullptr ? m_keyed->RecordAt(index)
                              : (*m_records)[static_cast<std::size_t>(index)];
}

std::string RecordText(const EventRecord& record, std::string_view logText) {
    const std::string_view line = record.line > 0 ? LineAt(logText, record.offset) : "";
    std::string text;
    if (record.DateTimeValid()) {
        text = record.when.Text();
    } else if (line.size() >= kLayout.time.End()) {
        // The date and time as the line writes them, whatever they are.
        text = TerminalText(
            line.substr(kLayout.date.position, kLayout.time.End() - kLayout.date.position));
    } else {
        text = "(no date and time)";
    }
    text += " " + EventNameOf(record);
    // Anything past the layout's text length is the reading and temperature as written; it is left
    // out when it is blank.
    if (line.size() > kLayout.textLength) {
        const std::string_view shown = Trimmed(line.substr(kLayout.textLength));
        if (!shown.empty()) {
            text += " " + TerminalText(shown);
        }
    }
    return text;
}

bool NamesRecords(ComparisonItemKind kind) {
    return kind == Kind::Missing || kind == Kind::Changed || kind == Kind::Inserted ||
           kind == Kind::ClockSetBack;
}

NamedDifferences NameDifferences(const UploadComparison& comparison, const ComparedUpload& previous,
                                 const ComparedUpload& current, std::size_t limit) {
    NamedDifferences named;
    for (const ComparisonItem& item : comparison.items) {
        if (!NamesRecords(item.kind)) {
            continue;
        }
        // A Missing item is counted by its previous records; every other kind here is counted by
        // its current records.
        const bool ofPrevious = item.kind == Kind::Missing;
        const std::int32_t count = ofPrevious ? item.previous.count : item.current.count;
        // The total counts every record, even past the limit, so a caller can say how many were
        // left unnamed.
        named.total += count;
        for (std::int32_t i = 0; i < count && named.differences.size() < limit; ++i) {
            RecordDifference difference;
            difference.kind = item.kind;
            // A Changed run has as many records on each side, so the current count indexes both
            // runs.
            if (item.kind == Kind::Missing || item.kind == Kind::Changed) {
                // Run starts count from 1, hence the -1. For example, first 1,652 with i 0 reads
                // index 1,651.
                difference.previous = Named(previous, item.previous.first - 1 + i);
            }
            if (item.kind != Kind::Missing) {
                difference.current = Named(current, item.current.first - 1 + i);
            }
            // For Missing, the current run is empty and its first names the record it stood
            // before, as in "before its record 1,650".
            difference.before = item.current.first;
            named.differences.push_back(std::move(difference));
        }
    }
    return named;
}

std::string NamedRecordText(const NamedRecord& record) {
    return "record " + GroupedNumber(record.number) + ", line " + GroupedNumber(record.line) +
           ": " + record.text;
}

std::string_view DifferenceKindText(ComparisonItemKind kind) {
    switch (kind) {
    case Kind::Missing:
        return "Missing";
    case Kind::Changed:
        return "Changed";
    case Kind::Inserted:
        return "Inserted";
    case Kind::ClockSetBack:
        return "Clock set back";
    // Kinds that NamesRecords rejects fall back to the generic word.
    default:
        break;
    }
    return "Difference";
}

std::string DifferenceText(const RecordDifference& difference) {
    std::string text = std::string(DifferenceKindText(difference.kind)) + ": ";
    // This relies on NameDifferences having set the fields: previous for Missing, both for
    // Changed, and current for Inserted and ClockSetBack.
    switch (difference.kind) {
    case Kind::Missing:
        return text + NamedRecordText(*difference.previous) +
               " of the previous upload; not in this upload (before its record " +
               GroupedNumber(difference.before) + ").";
    case Kind::Changed:
        return text + NamedRecordText(*difference.previous) + " of the previous upload; now " +
               NamedRecordText(*difference.current) + ".";
    case Kind::Inserted:
        return text + NamedRecordText(*difference.current) +
               " of this upload, among the old records; not in the previous upload.";
    case Kind::ClockSetBack:
        return text + NamedRecordText(*difference.current) +
               " of this upload, new but dated before the previous upload's last record.";
    default:
        break;
    }
    return text;
}

} // namespace pelmar41
