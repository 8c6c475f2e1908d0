// Two uploads' log texts read into records and compared: what every view of a comparison (the
// end of an upload, the review, a visit's cover) is drawn from.
#pragma once

#include "history/compare/UploadComparison.h"
#include "upload/protocol/EventRecord.h"

#include <functional>
#include <memory>
#include <string_view>

namespace pelmar41 {

struct ComparedUploads {
    ParsedLog previous;
    ParsedLog current;
    UploadComparison comparison;
};

// Where a comparison of two log texts comes from: made anew, or one already made for them.
using CompareTexts = std::function<std::shared_ptr<const ComparedUploads>(
    std::string_view previousText, std::string_view currentText)>;

// Reads both texts and compares their records; every call compares anew.
[[nodiscard]] std::shared_ptr<const ComparedUploads>
CompareUploadTexts(std::string_view previousText, std::string_view currentText);

} // namespace pelmar41
