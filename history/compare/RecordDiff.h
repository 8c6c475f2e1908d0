// The alignment of two record sequences: the records of the first that stand, in order, in the
// second (the longest such sequence, found by the O(ND) difference algorithm), and the runs
// between them.
#pragma once

#include "history/compare/KeyedLog.h"

#include <cstdint>
#include <vector>

namespace pelmar41 {

// Records [previousBegin, previousEnd) of the first sequence stand where records
// [currentBegin, currentEnd) of the second do: between two matched records, or before the first
// or after the last. A gap has at least one record on one side.
struct AlignmentGap {
    std::int32_t previousBegin = 0, previousEnd = 0;
    std::int32_t currentBegin = 0, currentEnd = 0;
    // False where the search gave up (past kLargestEditCount differing records): which record
    // faces which inside the gap is not known, so no record of it may be called changed.
    bool paired = true;

    std::int32_t PreviousCount() const { return previousEnd - previousBegin; }
    std::int32_t CurrentCount() const { return currentEnd - currentBegin; }
};

struct Alignment {
    std::vector<AlignmentGap> gaps; // in order
    std::int32_t matched = 0;       // records in both
};

// Past this many differing records between the common start and end of the two sequences the
// search stops (its memory grows with their square); the records that stand once in each (by
// date, time and code) then anchor the alignment, and the search runs between them.
inline constexpr std::int32_t kLargestEditCount = 2000;

// Records equal as SameEvent says (WholeRecords or KeyedRecords).
template <typename Records> Alignment AlignRecords(const Records& previous, const Records& current);

} // namespace pelmar41
