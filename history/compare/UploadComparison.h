// An upload compared with the previous upload of the same interlock. The device's log only grows
// (the program never writes to it), so a record that was there at the last upload and is gone or
// different now is a finding; the new records since, a memory cleared at a service and the oldest
// records dropped by a full memory are not.
#pragma once

#include "history/compare/KeyedLog.h"
#include "upload/protocol/EventRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelmar41 {

enum class ComparisonItemKind : std::uint8_t {
    NewRecords,    // after the last record in both: the records since the previous upload
    DroppedFront,  // the previous upload's oldest records, gone from a full memory
    Missing,       // records of the previous upload not in this one
    Changed,       // records in the same place with a different content
    Inserted,      // records among the old ones that were not there at the previous upload
    ClockSetBack,  // new records dated before the previous upload's last record
    MemoryCleared, // nothing in common, this upload beginning after the previous one's end
    LogRestarted,  // nothing in common, this upload beginning before the previous one's end
};
inline constexpr std::size_t kComparisonItemKinds = 8;

// A stable name of each kind, in the enum's order, for a column or a file: "new_records", ...
inline constexpr std::array<std::string_view, kComparisonItemKinds> kComparisonItemKindNames = {
    "new_records", "dropped_front",  "missing",        "changed",
    "inserted",    "clock_set_back", "memory_cleared", "log_restarted"};
static_assert(static_cast<std::size_t>(ComparisonItemKind::LogRestarted) + 1 ==
                  kComparisonItemKinds,
              "a name for every kind");
constexpr std::string_view NameOf(ComparisonItemKind kind) {
    return kComparisonItemKindNames[static_cast<std::size_t>(kind)];
}

// Whether an item of this kind is a finding (a sign of tampering or of a faulty unit).
bool IsFinding(ComparisonItemKind kind);

// Consecutive records of one upload: their numbers (from 1) and the lines of the log text they
// stand on. Empty (count 0) on the side where an item has no records; first then names the record
// the item stands before (count + 1 past the end).
struct RecordRun {
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::int32_t firstLine = 0;
    std::int32_t lastLine = 0;
};

struct ComparisonItem {
    ComparisonItemKind kind = ComparisonItemKind::NewRecords;
    RecordRun previous; // the records of the previous upload it concerns
    RecordRun current;  // the records of this upload it concerns
    // The period the item's records of this upload cover (the previous upload's when it has none
    // here): the earliest and the latest valid date and time; dated is false when none is valid.
    RecordDateTime from;
    RecordDateTime to;
    bool dated = false;
};

struct UploadComparison {
    std::vector<ComparisonItem> items; // in the order of the logs
    // Per kind, the records concerned: of this upload for new, inserted, changed and clock set
    // back; of the previous upload for missing, dropped front, memory cleared and log restarted.
    std::array<std::int32_t, kComparisonItemKinds> records{};
    std::int32_t previousCount = 0;
    std::int32_t currentCount = 0;
    std::int32_t inBoth = 0;
    // Stretches where the search gave up (more than kLargestEditCount differing records): their
    // records are matched by their content alone, and nothing in them is called changed. notFound
    // counts the previous upload's records there that have no like in this upload.
    std::int32_t searchesStopped = 0;
    std::int32_t notFound = 0;
    // The previous upload's last dated record, the line the clock is compared with.
    RecordDateTime previousEnd;
    bool previousEndDated = false;

    std::int32_t Records(ComparisonItemKind kind) const {
        return records[static_cast<std::size_t>(kind)];
    }
    bool Has(ComparisonItemKind kind) const;
    bool HasFindings() const;
};

// Matches the previous upload's records in order against this upload's (a difference of the two
// sequences, records equal as SameEvent says) and names what differs.
UploadComparison CompareUploads(const std::vector<EventRecord>& previous,
                                const std::vector<EventRecord>& current);
// The same of two logs held keyed (each record read back from its line where the keys cannot
// tell): the same result as CompareUploads of their parsed records.
UploadComparison CompareUploads(const KeyedLog& previous, const KeyedLog& current);

// How many comparisons CompareUploads has made in this process (for tests and benchmarks: work
// that should be done once shows here when it is done again).
std::uint64_t UploadComparisonsMade();

} // namespace pelmar41
