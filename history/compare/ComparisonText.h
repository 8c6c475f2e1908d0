// The comparison of two uploads in words: one line for the end of an upload, and one line per
// item for the history and the review.
#pragma once

#include "history/compare/RecordNames.h"
#include "history/compare/UploadComparison.h"
#include "upload/protocol/ShownText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// "Since the upload of 2025-11-03: 1,204 new records; nothing missing or changed." or, with
// findings, "Since the upload of 2025-11-03: 1,204 new records; 3 records of that upload are
// missing, 1 changed." previousUploadDate is the day (or day and time) of the previous upload.
std::string ComparisonSummary(const UploadComparison& comparison,
                              std::string_view previousUploadDate);

// The same line after "Since the upload of <date>: ", for a caller that names the upload itself.
std::string ComparisonSummaryAfterDate(const UploadComparison& comparison);

// What a line of the comparison says.
enum class ComparisonLineRole : std::uint8_t {
    Counts,        // the records of each upload and in both
    Item,          // one item: a run of records and what it means
    Record,        // one record of the item above
    MoreRecords,   // how many records differ beyond those named
    SearchStopped, // where the search gave up, and the records not found
    NothingFound,  // nothing missing or changed
};

// One line of the comparison in words.
struct ComparisonLine {
    std::string text;
    std::int32_t line = 0; // the line of this upload's log it concerns; 0 for none
    bool finding = false;  // a sign of tampering or of a faulty unit
    ComparisonLineRole role = ComparisonLineRole::Item;
    std::optional<RecordDifference> difference; // the record's difference (role Record)
};

// The counts, then what each item means, each followed by its records one by one (at most
// `limit` records named in all, the rest counted in a line that says so), then the stretches
// the search gave up on; "Nothing missing or changed." when the previous upload stands whole in
// this one.
std::vector<ComparisonLine> ComparisonLines(const UploadComparison& comparison,
                                            const ComparedUpload& previous,
                                            const ComparedUpload& current,
                                            std::size_t limit = SIZE_MAX);

// The same as text, one line each ending in "\n", the records indented by four spaces.
std::string DescribeComparison(const UploadComparison& comparison, const ComparedUpload& previous,
                               const ComparedUpload& current, std::size_t limit = SIZE_MAX);

} // namespace pelmar41
