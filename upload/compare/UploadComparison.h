// An upload compared with the previous upload of the same interlock. The device's log only grows
// (the program never writes to it), so a record that was there at the last upload and is gone or
// different now is a finding; the new records since, a memory cleared at a service and the oldest
// records dropped by a full memory are not.
#pragma once

#include "upload/protocol/EventRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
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
    // The dates of the item's records of this upload (the previous upload's when none): the first
    // and last valid ones; invalid when there is none.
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

} // namespace pelmar41
