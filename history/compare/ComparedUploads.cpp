/*
 * Parses both log texts into a newly allocated ComparedUploads and compares their records, so
 * every call repeats the full work and returns a shared read-only result.
 */
#include "history/compare/ComparedUploads.h"

namespace pelmar41 {

std::shared_ptr<const ComparedUploads> CompareUploadTexts(std::string_view previousText,
                                                          std::string_view currentText) {
    auto compared = std::make_shared<ComparedUploads>();
    compared->previous = ParseLogText(previousText);
    compared->current = ParseLogText(currentText);
    compared->comparison = CompareUploads(compared->previous.records, compared->current.records);
    return compared;
}

} // namespace pelmar41
