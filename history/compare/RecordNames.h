// Each record a comparison finds missing, changed, inserted or dated back, named by its own text:
// its date and time, its event by name, its reading and temperature as the log shows them, and
// its record and line number in the upload it belongs to.
#pragma once

#include "history/compare/KeyedLog.h"
#include "history/compare/UploadComparison.h"
#include "upload/protocol/EventRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// One upload as the comparison names its records: the log's bytes and the records parsed from
// them (each knows the offset of its line), or the log held keyed.
class ComparedUpload {
public:
    ComparedUpload(std::string_view text, const std::vector<EventRecord>& records)
        : m_text(text), m_records(&records) {}
    explicit ComparedUpload(const KeyedLog& keyed) : m_text(keyed.text), m_keyed(&keyed) {}

    std::string_view Text() const { return m_text; }
    // The record at index (from 0), whole.
    EventRecord RecordAt(std::int32_t index) const;

private:
    std::string_view m_text;
    const std::vector<EventRecord>* m_records = nullptr;
    const KeyedLog* m_keyed = nullptr;
};

// "2026-01-31 21:06:27 Lockout 0.000% +23.5C": the record's line read back from the log (the date
// and time as written, the event's name for its code, then the reading and temperature shown),
// as UTF-8 with every control character escaped, so that it is safe on a terminal, a form and a
// window alike.
std::string RecordText(const EventRecord& record, std::string_view logText);

struct NamedRecord {
    std::int32_t number = 0; // from 1, in its upload
    std::int32_t line = 0;   // of its upload's log text
    std::string text;        // RecordText
};

// One record that differs. Missing: a record of the previous upload (previous) that is not in this
// one; it stood before record `before` of this upload. Changed: previous and current side by side.
// Inserted and ClockSetBack: a record of this upload (current).
struct RecordDifference {
    ComparisonItemKind kind = ComparisonItemKind::Missing;
    std::optional<NamedRecord> previous;
    std::optional<NamedRecord> current;
    std::int32_t before = 0;
};

// Whether the comparison names each record of an item of this kind (the findings that concern
// records one by one; a log restarted is told by its counts).
bool NamesRecords(ComparisonItemKind kind);

struct NamedDifferences {
    std::vector<RecordDifference> differences; // in the order of the items, at most the limit
    std::int64_t total = 0;                    // every record difference, named or not
};

// The differing records of the comparison, at most `limit` of them named.
NamedDifferences NameDifferences(const UploadComparison& comparison, const ComparedUpload& previous,
                                 const ComparedUpload& current, std::size_t limit = SIZE_MAX);

// "record 1,652, line 1,654: 2026-01-31 21:06:27 Lockout 0.000% +23.5C".
std::string NamedRecordText(const NamedRecord& record);

// One line for a difference, for a message or a terminal:
// "Missing: record 1,652, line 1,654 of the previous upload: 2026-01-31 21:06:27 Lockout ...; not
// in this upload (before its record 1,650)."
// "Changed: record 1,710, line 1,712 of the previous upload: 2026-... Test fail 0.015% +23.5C;
// now record 1,709, line 1,711: 2026-... Pass test 0.001% +23.5C."
std::string DifferenceText(const RecordDifference& difference);

// The kind of a difference as a word for a table: "Missing", "Changed", "Inserted",
// "Clock set back".
std::string_view DifferenceKindText(ComparisonItemKind kind);

} // namespace pelmar41
