// The comparison of two uploads in words: one line for the end of an upload, and one line per
// item for the history and the review.
#pragma once

#include "history/compare/UploadComparison.h"
#include "upload/protocol/ShownText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmar41 {

// "Since the upload of 2025-11-03: 1,204 new records; nothing missing or changed." or, with
// findings, "Since the upload of 2025-11-03: 1,204 new records; 3 records of that upload are
// missing, 1 changed (see History)". previousUploadDate is the day of the previous upload.
std::string ComparisonSummary(const UploadComparison& comparison,
                              std::string_view previousUploadDate);

// The same line after "Since the upload of <date>: ", for a caller that names the upload itself.
std::string ComparisonSummaryAfterDate(const UploadComparison& comparison);

// What each item means, one line each, the findings marked; "Nothing missing or changed." when
// the previous upload stands whole in this one. Each line ends in "\n".
std::string DescribeComparison(const UploadComparison& comparison);

} // namespace pelmar41
